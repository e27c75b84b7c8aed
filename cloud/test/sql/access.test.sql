-- Row-level security: who sees and changes which families and kids.
begin;
\ir fixtures.sql
select plan(16);

set local role authenticated;
set local request.jwt.claims = :'alice';
select results_eq('select family_code from public.families', $$values ('ABC234')$$,
  'a parent sees exactly their own family');
select results_eq('select name from public.children order by name', $$values ('Ada'), ('Max')$$,
  'a parent sees their own kids and no one else''s');
select is_empty($$update public.families set name = 'Taken' where family_code = 'XYZ789' returning id$$,
  'a parent cannot rename another family');
select throws_ok(
  $$insert into public.children (family_id, name) values ('b0000000-0000-4000-8000-00000000fb00', 'Mole')$$,
  '42501', null, 'a parent cannot add a kid to another family');
select is_empty(format('delete from public.children where id = %L returning id', :bo_id),
  'a parent cannot delete another family''s kid');
select is_empty(format('update public.children set name = %L where id = %L returning id', 'Zed', :bo_id),
  'a parent cannot rename another family''s kid');
select throws_ok(
  format('update public.children set family_id = %L where id = %L', 'b0000000-0000-4000-8000-00000000fb00', :ada_id),
  '42501', null, 'a parent cannot move their kid into another family');
select throws_ok(format('update public.children set user_id = auth.uid() where id = %L', :ada_id),
  '42501', null, 'a parent cannot link a kid row to a sign-in user');
select lives_ok($$insert into public.children (family_id, name) values ('a0000000-0000-4000-8000-00000000fa00', 'Zoe')$$,
  'a parent adds a kid to their own family');

set local request.jwt.claims = :'carol';
select is_empty('select * from public.families', 'a parent without a family sees no family');
select is_empty('select * from public.children', 'a parent without a family sees no kids');

set local request.jwt.claims = :'ada';
select results_eq('select name from public.children', $$values ('Ada')$$,
  'a kid sees their own row and no other kid');
select is_empty('select * from public.families', 'a kid sees no family row');
select throws_ok($$insert into public.children (family_id, name) values ('a0000000-0000-4000-8000-00000000fa00', 'Sneaky')$$,
  '42501', null, 'a kid cannot add kids');

reset role;
set local role anon;
select throws_ok('select * from public.children', '42501', null, 'a visitor who is not signed in reads no kids');
select throws_ok('select * from public.families', '42501', null, 'a visitor who is not signed in reads no families');

select * from finish();
rollback;
