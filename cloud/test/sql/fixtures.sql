-- Two families, written as the superuser: Alice's (code ABC234, kids Ada and Max) and Bob's (code
-- XYZ789, kid Bo); Carol is a parent without a family. Every kid has a sign-in user. The psql
-- variables hold each person's claims, for `set local request.jwt.claims = :'alice'`.
insert into auth.users (id, email, raw_app_meta_data) values
  ('a0000000-0000-4000-8000-000000000001', 'alice@example.org', '{}'),
  ('b0000000-0000-4000-8000-000000000001', 'bob@example.org', '{}'),
  ('c0000000-0000-4000-8000-000000000001', 'carol@example.org', '{}'),
  ('a0000000-0000-4000-8000-0000000000a1', null, '{"user_role":"child"}'),
  ('a0000000-0000-4000-8000-0000000000a2', null, '{"user_role":"child"}'),
  ('b0000000-0000-4000-8000-0000000000b1', null, '{"user_role":"child"}');
insert into public.families (id, parent_id, name, family_code) values
  ('a0000000-0000-4000-8000-00000000fa00', 'a0000000-0000-4000-8000-000000000001', 'Alice''s', 'ABC234'),
  ('b0000000-0000-4000-8000-00000000fb00', 'b0000000-0000-4000-8000-000000000001', 'Bob''s', 'XYZ789');
insert into public.children (id, family_id, name, user_id) values
  ('a0000000-0000-4000-8000-00000000c0a1', 'a0000000-0000-4000-8000-00000000fa00', 'Ada', 'a0000000-0000-4000-8000-0000000000a1'),
  ('a0000000-0000-4000-8000-00000000c0a2', 'a0000000-0000-4000-8000-00000000fa00', 'Max', 'a0000000-0000-4000-8000-0000000000a2'),
  ('b0000000-0000-4000-8000-00000000c0b1', 'b0000000-0000-4000-8000-00000000fb00', 'Bo', 'b0000000-0000-4000-8000-0000000000b1');

\set alice '{"sub":"a0000000-0000-4000-8000-000000000001","role":"authenticated"}'
\set bob '{"sub":"b0000000-0000-4000-8000-000000000001","role":"authenticated"}'
\set carol '{"sub":"c0000000-0000-4000-8000-000000000001","role":"authenticated"}'
\set ada '{"sub":"a0000000-0000-4000-8000-0000000000a1","role":"authenticated","app_metadata":{"user_role":"child"}}'
\set ada_id '\'a0000000-0000-4000-8000-00000000c0a1\''
\set max_id '\'a0000000-0000-4000-8000-00000000c0a2\''
\set bo_id '\'b0000000-0000-4000-8000-00000000c0b1\''

-- PINs: Ada 123456, Max 654321, Bo 111111, each set by the kid's own parent.
set local role authenticated;
set local request.jwt.claims = :'alice';
select public.app_set_child_pin(:ada_id, '123456');
select public.app_set_child_pin(:max_id, '654321');
set local request.jwt.claims = :'bob';
select public.app_set_child_pin(:bo_id, '111111');
reset role;
