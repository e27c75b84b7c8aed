-- Kid sign-in limits. Failures for an unknown family code or name counted against the family code,
-- and ten of them locked every kid of that family: a stranger could keep a family out. Now every
-- failure counts against the caller's address, across family codes, and a wrong PIN also against
-- the kid, as before. A known kid's right PIN is refused only while that kid or that caller is
-- locked. The clean-up of old failures deletes by time, so that has an index of its own.

create index child_login_failures_failed_at on private.child_login_failures (failed_at);

drop function public.app_child_login(text, text, text);

-- The kid sign-in check, for the sign-in function only. Answers the kid's id and sign-in user when
-- the family code, name and PIN match and neither the kid nor the caller is locked; otherwise no
-- row. `p_caller` is the caller's address as the project's front saw it (null: not known, so not
-- limited). Every call does one bcrypt and compares digests, so the time taken and the answer tell
-- nothing about which of the three was wrong.
create function public.app_child_login(p_family_code text, p_child_name text, p_pin text, p_caller inet)
returns table (child_id uuid, user_id uuid)
language plpgsql volatile security definer set search_path = '' as $$
declare
  failure_window constant interval := interval '15 minutes';
  kid_limit constant int := 10;
  -- A guesser's failures across every family; far above what a class of kids behind one address mistypes.
  caller_limit constant int := 50;
  code text := upper(btrim(left(coalesce(p_family_code, ''), 32)));
  -- An IPv6 caller usually has a whole /64 to pick addresses from.
  caller_subject text := 'caller:' || network(set_masklen(p_caller, case family(p_caller) when 6 then 64 else 32 end));
  kid public.children;
  kid_subject text;
  stored_hash text;
  -- Without a stored hash, a fresh salt stands in: same bcrypt cost, and nothing can match it.
  checked_hash text;
  pin_matches boolean;
begin
  -- Attempts on one family code, and then attempts of one caller, take turns, so parallel guesses
  -- cannot overrun a limit; always in this order, so no two attempts each wait for the other.
  perform pg_advisory_xact_lock(1, hashtext(code));
  if caller_subject is not null then
    perform pg_advisory_xact_lock(2, hashtext(caller_subject));
  end if;
  delete from private.child_login_failures f where f.failed_at < now() - failure_window;

  select c.* into kid from public.children c join public.families f on f.id = c.family_id
    where f.family_code = code and lower(c.name) = lower(btrim(coalesce(p_child_name, '')));
  select p.pin_hash into stored_hash from private.child_pins p where p.child_id = kid.id;
  kid_subject := 'child:' || kid.id;

  checked_hash := coalesce(stored_hash, extensions.gen_salt('bf'));
  pin_matches := extensions.digest(
      extensions.crypt(coalesce(p_pin, '') || private.pin_pepper(), checked_hash), 'sha256')
    = extensions.digest(checked_hash, 'sha256');

  if exists (select from private.child_login_failures f
             where f.subject in (kid_subject, caller_subject)
             group by f.subject
             having count(*) >= case when f.subject = kid_subject then kid_limit else caller_limit end) then
    return;
  end if;
  if kid.id is null or stored_hash is null or not pin_matches then
    insert into private.child_login_failures (subject)
      select subject from unnest(array[kid_subject, caller_subject]) subject where subject is not null;
    return;
  end if;
  -- The caller's failures stay: one kid's sign-in must not let a guesser start again.
  delete from private.child_login_failures f where f.subject = kid_subject;
  return query select kid.id, kid.user_id;
end $$;

revoke all on function public.app_child_login(text, text, text, inet) from public, anon, authenticated;
grant execute on function public.app_child_login(text, text, text, inet) to service_role;
