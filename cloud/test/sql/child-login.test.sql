-- app_child_login: the kid sign-in check and its attempt limit.
begin;
\ir fixtures.sql
select plan(14);

prepare attempt(text, text, text) as select child_id from public.app_child_login($1, $2, $3);

select results_eq($$execute attempt(' abc234 ', ' ada ', '123456')$$, format('values (%L::uuid)', :ada_id),
  'the code in any capitals with blanks, the name in any capitals and the PIN let the kid in');
select results_eq($$select user_id from public.app_child_login('ABC234', 'Ada', '123456')$$,
  $$values ('a0000000-0000-4000-8000-0000000000a1'::uuid)$$, 'the answer names the kid''s sign-in user');
select is_empty($$execute attempt('ABC234', 'Ada', '654321')$$, 'a wrong PIN gives no kid');
select is_empty($$execute attempt('ABC234', 'Bo', '111111')$$, 'a kid of another family gives no kid');
select is_empty($$execute attempt('XYZ788', 'Bo', '111111')$$, 'an unknown family code gives no kid');
select results_eq(
  $$select subject, count(*)::int from private.child_login_failures group by subject order by subject$$,
  format($$values ('child:%s', 1), ('family:ABC234', 1), ('family:XYZ788', 1)$$, :ada_id),
  'a wrong PIN counts against the kid; an unknown name or code against the family code');

-- Nine more wrong PINs: ten failures for Ada lock her out, and only her.
do $$ begin for i in 1..9 loop perform public.app_child_login('ABC234', 'Ada', '000000'); end loop; end $$;
select is_empty($$execute attempt('ABC234', 'Ada', '123456')$$, 'after ten failures the right PIN is refused too');
select is((select count(*)::int from private.child_login_failures where subject = 'child:' || :ada_id), 10,
  'refusals while locked out are not counted, so the lock ends with the window');
select results_eq($$execute attempt('ABC234', 'Max', '654321')$$, format('values (%L::uuid)', :max_id),
  'another kid of the family still signs in');
update private.child_login_failures set failed_at = now() - interval '15 minutes 1 second'
  where subject = 'child:' || :ada_id;
select results_eq($$execute attempt('ABC234', 'Ada', '123456')$$, format('values (%L::uuid)', :ada_id),
  'failures older than 15 minutes no longer count');
select is((select count(*)::int from private.child_login_failures where subject = 'child:' || :ada_id), 0,
  'a sign-in clears the kid''s failures');

-- Ten unknown names on one code lock every kid of that family.
do $$ begin for i in 1..10 loop perform public.app_child_login('XYZ789', 'Nobody', '111111'); end loop; end $$;
select is_empty($$execute attempt('XYZ789', 'Bo', '111111')$$, 'ten failures on a family code lock all its kids');

set local role authenticated;
set local request.jwt.claims = :'alice';
select throws_ok($$select * from public.app_child_login('ABC234', 'Ada', '123456')$$, '42501', null,
  'a signed-in user cannot call the sign-in check');
reset role;
delete from vault.secrets;
select throws_ok($$execute attempt('ABC234', 'Max', '654321')$$, 'P0001',
  'The PIN pepper is not set up on the server (Vault secret "pin_pepper").', 'without a pepper nothing is checked');

select * from finish();
rollback;
