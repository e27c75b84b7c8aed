-- app_create_family: one family per parent, unique codes, parents only; and kid names per family.
begin;
\ir fixtures.sql
select plan(9);

set local role authenticated;
set local request.jwt.claims = :'carol';
select throws_ok($$select public.app_create_family('Carol''s', 'ABC234')$$,
  '23505', 'That family code is already taken. Please try again.', 'a family code that is taken is a clear error');
select throws_ok($$select public.app_create_family('Carol''s', 'ABC1O0')$$,
  '22023', 'That is not a family code.', 'a code with letters that are not used (I, L, O, 0, 1) is refused');
select throws_ok($$select public.app_create_family('  ', 'HJK456')$$,
  '22023', 'The family name must have 1 to 80 characters.', 'a blank family name is refused');
select results_eq($$select parent_id, name, family_code from public.app_create_family(' Carol''s ', 'HJK456')$$,
  $$values ('c0000000-0000-4000-8000-000000000001'::uuid, 'Carol''s', 'HJK456')$$,
  'a parent creates their family with the code given');
select results_eq('select family_code from public.families', $$values ('HJK456')$$,
  'the new family is the one the parent sees');
select throws_ok($$select public.app_create_family('Second', 'MNP567')$$,
  '23505', 'You already have a family.', 'a parent has at most one family');

set local request.jwt.claims = :'ada';
select throws_ok($$select public.app_create_family('Kids rule', 'QRS678')$$,
  '42501', 'Only a signed-in parent can create a family.', 'a kid cannot create a family');

set local request.jwt.claims = :'alice';
select throws_ok($$insert into public.children (family_id, name) values ('a0000000-0000-4000-8000-00000000fa00', ' ada ')$$,
  '23505', 'There is already a kid called ada in this family.', 'two kids of one family cannot share a name');

reset role;
set local role anon;
select throws_ok($$select public.app_create_family('Nobody', 'TUV789')$$,
  '42501', null, 'a visitor who is not signed in cannot create a family');

select * from finish();
rollback;
