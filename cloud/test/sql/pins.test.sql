-- app_set_child_pin: the PIN rule, only a kid of the caller's family, and PINs kept only as a
-- peppered bcrypt hash that no client can read.
begin;
\ir fixtures.sql
select plan(12);

set local role authenticated;
set local request.jwt.claims = :'alice';
select throws_ok(format('select public.app_set_child_pin(%L, %L)', :ada_id, pin),
  '22023', 'The PIN must be 6 to 8 digits.', format('the PIN %L is refused', pin))
  from unnest(array['12345', '123456789', '12345a', ' 123456', '']) as pin;
select throws_ok(format('select public.app_set_child_pin(%L, %L)', :bo_id, '222222'),
  '42501', 'There is no such kid in your family.', 'a parent cannot set the PIN of another family''s kid');
select lives_ok(format('select public.app_set_child_pin(%L, %L)', :ada_id, '13572468'),
  'a parent sets an eight-digit PIN for their kid');
select throws_ok('select * from private.child_pins', '42501', null, 'a parent cannot read PIN hashes');
select hasnt_column('public', 'children', 'pin_hash', 'the kids table holds no PIN');

set local request.jwt.claims = :'ada';
select throws_ok(format('select public.app_set_child_pin(%L, %L)', :ada_id, '000000'),
  '42501', 'There is no such kid in your family.', 'a kid cannot change their own PIN');

reset role;
select ok(
  (select pin_hash like '$2a$06$%' and pin_hash not like '%13572468%'
     and pin_hash = extensions.crypt('13572468' || (select decrypted_secret from vault.decrypted_secrets
                                                   where name = 'pin_pepper'), pin_hash)
   from private.child_pins where child_id = :ada_id),
  'the new PIN is stored as a bcrypt hash of the PIN and the pepper, never as text');
select ok(
  (select pin_hash <> extensions.crypt('13572468', pin_hash) from private.child_pins where child_id = :ada_id),
  'the hash does not match the PIN without the pepper');

select * from finish();
rollback;
