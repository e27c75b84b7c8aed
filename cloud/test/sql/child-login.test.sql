-- app_child_login: the kid sign-in check and its attempt limits.
begin;
\ir fixtures.sql
select plan(20);

-- Attempts from 192.0.2.1 unless another caller is given.
prepare attempt(text, text, text) as select child_id from public.app_child_login($1, $2, $3, '192.0.2.1');
prepare attempt_from(text, text, text, inet) as select child_id from public.app_child_login($1, $2, $3, $4);
create function pg_temp.failures(subject text) returns int language sql as $$
  select count(*)::int from private.child_login_failures f where f.subject = $1
$$;

select results_eq($$execute attempt(' abc234 ', ' ada ', '123456')$$, format('values (%L::uuid)', :ada_id),
  'the code in any capitals with blanks, the name in any capitals and the PIN let the kid in');
select results_eq($$select user_id from public.app_child_login('ABC234', 'Ada', '123456', null)$$,
  $$values ('a0000000-0000-4000-8000-0000000000a1'::uuid)$$, 'the answer names the kid''s sign-in user');
select is_empty($$execute attempt('ABC234', 'Ada', '654321')$$, 'a wrong PIN gives no kid');
select is_empty($$execute attempt('ABC234', 'Bo', '111111')$$, 'a kid of another family gives no kid');
select is_empty($$execute attempt('XYZ788', 'Bo', '111111')$$, 'an unknown family code gives no kid');
select results_eq(
  $$select subject, count(*)::int from private.child_login_failures group by subject order by subject$$,
  format($$values ('caller:192.0.2.1/32', 3), ('child:%s', 1)$$, :ada_id),
  'every failure counts against the caller, a wrong PIN also against the kid');

-- Nine more wrong PINs, from elsewhere: ten failures for Ada lock her out, and only her.
do $$ begin for i in 1..9 loop perform public.app_child_login('ABC234', 'Ada', '000000', '198.51.100.1'); end loop; end $$;
select is_empty($$execute attempt('ABC234', 'Ada', '123456')$$, 'after ten failures the right PIN is refused too');
select is(pg_temp.failures('child:' || :ada_id), 10,
  'refusals while locked out are not counted, so the lock ends with the window');
select results_eq($$execute attempt('ABC234', 'Max', '654321')$$, format('values (%L::uuid)', :max_id),
  'another kid of the family still signs in');
update private.child_login_failures set failed_at = now() - interval '15 minutes 1 second'
  where subject = 'child:' || :ada_id;
select results_eq($$execute attempt('ABC234', 'Ada', '123456')$$, format('values (%L::uuid)', :ada_id),
  'failures older than 15 minutes no longer count');
select is(pg_temp.failures('child:' || :ada_id), 0, 'a sign-in clears the kid''s failures');
select is(pg_temp.failures('caller:192.0.2.1/32'), 3, 'but not the caller''s');

-- A stranger's unknown names and codes leave the family's kids alone.
do $$ begin
  for i in 1..20 loop perform public.app_child_login('XYZ789', 'Nobody ' || i, '111111', '203.0.113.7'); end loop;
end $$;
select results_eq($$execute attempt('XYZ789', 'Bo', '111111')$$, format('values (%L::uuid)', :bo_id),
  'failures for unknown names on a family code do not lock its kids');

-- A caller's failures across family codes: 50 lock that caller out of every family. An IPv6
-- caller is its /64.
do $$ begin
  for i in 1..50 loop
    perform public.app_child_login('QRS' || (100 + i), 'Bo', '111111', ('2001:db8:1:2::' || i)::inet);
  end loop;
end $$;
select is(pg_temp.failures('caller:2001:db8:1:2::/64'), 50, 'the addresses of one IPv6 /64 count as one caller');
select is_empty($$execute attempt_from('XYZ789', 'Bo', '111111', '2001:db8:1:2:ffff::1')$$,
  'a caller with 50 failures is refused even the right PIN');
select results_eq($$execute attempt_from('XYZ789', 'Bo', '111111', '2001:db8:1:3::1')$$, format('values (%L::uuid)', :bo_id),
  'another caller still signs the kid in');
select is(pg_temp.failures('caller:2001:db8:1:2::/64'), 50, 'refusals of a locked caller are not counted');

-- The clean-up deletes by time alone: an index must lead with it, or every attempt reads them all.
select ok(exists(select from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0]
                 where i.indrelid = 'private.child_login_failures'::regclass and a.attname = 'failed_at'),
  'an index leads with the failure time, which the clean-up deletes by');

set local role authenticated;
set local request.jwt.claims = :'alice';
select throws_ok($$select * from public.app_child_login('ABC234', 'Ada', '123456', null)$$, '42501', null,
  'a signed-in user cannot call the sign-in check');
reset role;
delete from vault.secrets;
select throws_ok($$execute attempt('ABC234', 'Max', '654321')$$, 'P0001',
  'The PIN pepper is not set up on the server (Vault secret "pin_pepper").', 'without a pepper nothing is checked');

select * from finish();
rollback;
