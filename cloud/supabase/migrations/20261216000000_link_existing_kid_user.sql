-- A kid's first sign-in makes their sign-in user, then links it. When it stops in between (a
-- time-out, a restart), making the user again fails on its taken address, so linking no longer
-- takes the new user's id from the caller: it finds the user that was made for the kid, whichever
-- attempt made it. Only the server sets `app_metadata`, so a user someone else signed up with the
-- kid's address is never taken.

drop function public.app_link_child_user(uuid, uuid);

-- Links a kid to the sign-in user made for them, unless linked already; answers the kid's sign-in
-- user, or null when none was made.
create function public.app_link_child_user(p_child_id uuid)
returns uuid
language sql security definer set search_path = '' as $$
  update public.children c
    set user_id = coalesce(c.user_id, (
      select u.id from auth.users u
      where u.raw_app_meta_data ->> 'user_role' = 'child' and u.raw_app_meta_data ->> 'child_id' = p_child_id::text))
    where c.id = p_child_id
    returning c.user_id
$$;

revoke all on function public.app_link_child_user(uuid) from public, anon, authenticated;
grant execute on function public.app_link_child_user(uuid) to service_role;
