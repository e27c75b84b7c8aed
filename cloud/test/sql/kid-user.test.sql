-- app_link_child_user: a kid is linked to the sign-in user made for them, whichever attempt made it.
begin;
\ir fixtures.sql
select plan(5);

insert into public.children (id, family_id, name) values
  ('a0000000-0000-4000-8000-00000000c0a3', 'a0000000-0000-4000-8000-00000000fa00', 'Lou');
\set lou_id '\'a0000000-0000-4000-8000-00000000c0a3\''

select is(public.app_link_child_user(:lou_id), null, 'a kid without a user made for them stays unlinked');

-- A user whose metadata the client chose (a sign-up) is never taken, whatever it says.
insert into auth.users (id, email, raw_user_meta_data) values
  ('a0000000-0000-4000-8000-0000000000f1', 'kid-a0000000-0000-4000-8000-00000000c0a3@voltwise-kids.invalid',
   jsonb_build_object('user_role', 'child', 'child_id', :lou_id));
select is(public.app_link_child_user(:lou_id), null, 'a user someone else signed up with the kid''s address is not taken');

insert into auth.users (id, email, raw_app_meta_data) values
  ('a0000000-0000-4000-8000-0000000000a3', null, jsonb_build_object('user_role', 'child', 'child_id', :lou_id));
select is(public.app_link_child_user(:lou_id), 'a0000000-0000-4000-8000-0000000000a3'::uuid,
  'the user made for the kid is linked and answered');
select is(public.app_link_child_user(:ada_id), 'a0000000-0000-4000-8000-0000000000a1'::uuid,
  'a kid already linked keeps their user');

set local role authenticated;
set local request.jwt.claims = :'alice';
select throws_ok(format('select public.app_link_child_user(%L)', :lou_id), '42501', null,
  'a signed-in user cannot link kids');

select * from finish();
rollback;
