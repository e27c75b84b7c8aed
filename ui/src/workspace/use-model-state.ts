import { useLayoutEffect, useState } from 'preact/hooks';
import type { WorkspaceModel, WorkspaceState } from './model';

/** The model's latest state; the calling component re-renders on every change. */
export function useModelState(model: WorkspaceModel): WorkspaceState {
  const [state, setState] = useState(model.state);
  // Subscribed in a layout effect, so before the first paint; the state is read again there for a
  // change made after the render (say, by a child's layout effect).
  useLayoutEffect(() => {
    setState(model.state);
    return model.subscribe(() => setState(model.state));
  }, [model]);
  return state;
}

/** Props of every part of the screen: the model to act on and the state to draw. */
export interface ScreenProps {
  model: WorkspaceModel;
  state: WorkspaceState;
}
