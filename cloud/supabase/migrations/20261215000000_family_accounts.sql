-- Family accounts: a parent's family with its family code, the family's kids, their PINs and the
-- kid sign-in check. Clients reach only what row-level security lets them: a parent their own
-- family and kids, a kid their own row. PIN hashes and sign-in failures live in the `private`
-- schema, which the API never exposes; only the functions below touch them.

create schema if not exists extensions;
create extension if not exists pgcrypto with schema extensions;
create schema if not exists private;
revoke all on schema private from public;

create table public.families (
  id uuid primary key default gen_random_uuid(),
  parent_id uuid not null unique references auth.users (id) on delete cascade,
  name text not null check (btrim(name) <> '' and char_length(name) <= 80),
  family_code text not null unique check (family_code ~ '^[A-HJKMNP-Z2-9]{6}$'),
  created_at timestamptz not null default now()
);

create table public.children (
  id uuid primary key default gen_random_uuid(),
  family_id uuid not null references public.families (id) on delete cascade,
  name text not null check (btrim(name) <> '' and char_length(name) <= 40),
  dob date,
  level text,
  traits jsonb,
  -- The kid's own sign-in user, made by the kid sign-in function on the first sign-in.
  user_id uuid unique references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index children_family_id on public.children (family_id);
-- A kid signs in by name, so names are unique within a family (whatever their capitals).
create unique index children_family_name on public.children (family_id, lower(btrim(name)));

create table private.child_pins (
  child_id uuid primary key references public.children (id) on delete cascade,
  pin_hash text not null
);

-- One row per refused kid sign-in: `subject` is 'child:<id>' for a wrong PIN of a known kid, and
-- 'family:<code>' when no kid of that code and name exists.
create table private.child_login_failures (
  subject text not null,
  failed_at timestamptz not null default now()
);
create index child_login_failures_subject on private.child_login_failures (subject, failed_at);

-- The pepper is kept in the project's Vault, away from the hashes it protects.
create function private.pin_pepper() returns text
language plpgsql stable security definer set search_path = '' as $$
declare
  pepper text;
begin
  select s.decrypted_secret into pepper from vault.decrypted_secrets s where s.name = 'pin_pepper';
  if coalesce(pepper, '') = '' then
    raise exception 'The PIN pepper is not set up on the server (Vault secret "pin_pepper").';
  end if;
  return pepper;
end $$;

create function private.is_child() returns boolean
language sql stable set search_path = '' as $$
  select coalesce(auth.jwt() -> 'app_metadata' ->> 'user_role', '') = 'child'
$$;

-- A clear message instead of the unique index's when a parent adds a second kid of the same name.
create function private.check_child_name() returns trigger
language plpgsql set search_path = '' as $$
begin
  new.name := btrim(new.name);
  if exists (
    select 1 from public.children c
    where c.family_id = new.family_id and lower(c.name) = lower(new.name) and c.id <> new.id
  ) then
    raise exception 'There is already a kid called % in this family.', new.name
      using errcode = 'unique_violation';
  end if;
  return new;
end $$;
create trigger children_check_name before insert or update of name, family_id on public.children
  for each row execute function private.check_child_name();

alter table public.families enable row level security;
alter table public.children enable row level security;

create policy families_parent_read on public.families for select to authenticated
  using (parent_id = (select auth.uid()));
create policy families_parent_rename on public.families for update to authenticated
  using (parent_id = (select auth.uid())) with check (parent_id = (select auth.uid()));

create policy children_parent_all on public.children for all to authenticated
  using (exists (
    select 1 from public.families f where f.id = family_id and f.parent_id = (select auth.uid())))
  with check (exists (
    select 1 from public.families f where f.id = family_id and f.parent_id = (select auth.uid())));
create policy children_kid_read_own on public.children for select to authenticated
  using (user_id = (select auth.uid()));

revoke all on public.families, public.children from anon, authenticated;
grant select, update (name) on public.families to authenticated;
-- user_id is set only by the sign-in function; a parent cannot point a kid row at another user.
grant select, delete, insert (family_id, name, dob, level, traits),
  update (name, dob, level, traits) on public.children to authenticated;

create function public.app_create_family(p_name text, p_family_code text)
returns public.families
language plpgsql security definer set search_path = '' as $$
declare
  parent uuid := auth.uid();
  family public.families;
begin
  if parent is null or private.is_child() then
    raise exception 'Only a signed-in parent can create a family.' using errcode = '42501';
  end if;
  if coalesce(btrim(p_name), '') = '' or char_length(btrim(p_name)) > 80 then
    raise exception 'The family name must have 1 to 80 characters.' using errcode = '22023';
  end if;
  if coalesce(p_family_code, '') !~ '^[A-HJKMNP-Z2-9]{6}$' then
    raise exception 'That is not a family code.' using errcode = '22023';
  end if;
  if exists (select 1 from public.families f where f.parent_id = parent) then
    raise exception 'You already have a family.' using errcode = 'unique_violation';
  end if;
  begin
    insert into public.families (parent_id, name, family_code)
      values (parent, btrim(p_name), p_family_code) returning * into family;
  exception when unique_violation then
    -- Two parents creating at the same moment land here too; either way the code or the parent is taken.
    raise exception 'That family code is already taken. Please try again.' using errcode = 'unique_violation';
  end;
  return family;
end $$;

create function public.app_set_child_pin(p_child_id uuid, p_pin text)
returns void
language plpgsql security definer set search_path = '' as $$
begin
  if coalesce(p_pin, '') !~ '^[0-9]{6,8}$' then
    raise exception 'The PIN must be 6 to 8 digits.' using errcode = '22023';
  end if;
  if private.is_child() or not exists (
    select 1 from public.children c join public.families f on f.id = c.family_id
    where c.id = p_child_id and f.parent_id = auth.uid()
  ) then
    raise exception 'There is no such kid in your family.' using errcode = '42501';
  end if;
  insert into private.child_pins (child_id, pin_hash)
    values (p_child_id, extensions.crypt(p_pin || private.pin_pepper(), extensions.gen_salt('bf')))
    on conflict (child_id) do update set pin_hash = excluded.pin_hash;
end $$;

-- The kid sign-in check, for the sign-in function only. Answers the kid's id and sign-in user when
-- the family code, name and PIN match and neither the kid nor the code is locked; otherwise no row.
-- Every call does one bcrypt and compares digests, so the time taken and the answer tell nothing
-- about which of the three was wrong.
create function public.app_child_login(p_family_code text, p_child_name text, p_pin text)
returns table (child_id uuid, user_id uuid)
language plpgsql volatile security definer set search_path = '' as $$
declare
  max_failures constant int := 10;
  code text := upper(btrim(left(coalesce(p_family_code, ''), 32)));
  kid public.children;
  stored_hash text;
  -- Without a stored hash, a fresh salt stands in: same bcrypt cost, and nothing can match it.
  checked_hash text;
  failure_subject text;
  pin_matches boolean;
begin
  -- Attempts on one family code take turns, so parallel guesses cannot overrun the limit.
  perform pg_advisory_xact_lock(hashtext('child-login:' || code));
  delete from private.child_login_failures f where f.failed_at < now() - interval '15 minutes';

  select c.* into kid from public.children c join public.families f on f.id = c.family_id
    where f.family_code = code and lower(c.name) = lower(btrim(coalesce(p_child_name, '')));
  select p.pin_hash into stored_hash from private.child_pins p where p.child_id = kid.id;
  failure_subject := case when kid.id is null then 'family:' || code else 'child:' || kid.id end;

  checked_hash := coalesce(stored_hash, extensions.gen_salt('bf'));
  pin_matches := extensions.digest(
      extensions.crypt(coalesce(p_pin, '') || private.pin_pepper(), checked_hash), 'sha256')
    = extensions.digest(checked_hash, 'sha256');

  if exists (select from private.child_login_failures f
             where f.subject in (failure_subject, 'family:' || code)
             group by f.subject having count(*) >= max_failures) then
    return;
  end if;
  if kid.id is null or stored_hash is null or not pin_matches then
    insert into private.child_login_failures (subject) values (failure_subject);
    return;
  end if;
  delete from private.child_login_failures f where f.subject = failure_subject;
  return query select kid.id, kid.user_id;
end $$;

-- Links a kid to the sign-in user the sign-in function made for them.
create function public.app_link_child_user(p_child_id uuid, p_user_id uuid)
returns void
language sql security definer set search_path = '' as $$
  update public.children set user_id = p_user_id where id = p_child_id and user_id is null
$$;

revoke all on function public.app_create_family(text, text), public.app_set_child_pin(uuid, text),
  public.app_child_login(text, text, text), public.app_link_child_user(uuid, uuid)
  from public, anon, authenticated;
grant execute on function public.app_create_family(text, text), public.app_set_child_pin(uuid, text)
  to authenticated;
grant execute on function public.app_child_login(text, text, text), public.app_link_child_user(uuid, uuid)
  to service_role;
revoke all on function private.pin_pepper(), private.is_child() from public;
