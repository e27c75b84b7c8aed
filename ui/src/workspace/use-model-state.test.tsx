// @vitest-environment happy-dom
import { render } from 'preact';
import { beforeAll, expect, it } from 'vitest';
import { loadCore, noHelp } from '../core';
import { setStorageAdapter } from '../store';
import { MemoryStorage } from '../../test-support/memory-storage';
import { WorkspaceModel } from './model';
import { useModelState } from './use-model-state';

function Probe({ model }: { model: WorkspaceModel }) {
  return <p>{useModelState(model).inputText}</p>;
}

let model: WorkspaceModel;
beforeAll(async () => {
  setStorageAdapter(new MemoryStorage());
  model = new WorkspaceModel(await loadCore(), noHelp);
});

it('shows a change made right after the first render in the first frame', async () => {
  const root = document.createElement('div');
  render(<Probe model={model} />, root);
  expect(root.textContent).toBe('');
  // Before any effect of the render has run: a subscription made in one would miss this change
  // until after the frame was painted.
  model.set({ inputText: 'typed early' });
  await new Promise(requestAnimationFrame);
  expect(root.textContent).toBe('typed early');

  model.set({ inputText: 'and later' });
  await new Promise(requestAnimationFrame);
  expect(root.textContent).toBe('and later');
  render(null, root);
});
