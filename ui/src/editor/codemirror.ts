// CodeMirror 6 set up for Arduino sketches: the standard editing features, C++ support and the
// one-dark look.
import { cpp } from '@codemirror/lang-cpp';
import { isolateHistory } from '@codemirror/commands';
import { Annotation, EditorState } from '@codemirror/state';
import { oneDark } from '@codemirror/theme-one-dark';
import { EditorView } from '@codemirror/view';
import { basicSetup } from 'codemirror';

export interface EditorHandle {
  /** Replaces the whole document in one undoable change when the text differs. */
  setValue(text: string): void;
  destroy(): void;
}

// Marks the replacements that come from the workspace, so they are not reported back as edits.
const fromWorkspace = Annotation.define<boolean>();

const fillHeight = EditorView.theme({ '&': { height: '100%' }, '.cm-scroller': { overflow: 'auto' } });

export function createEditor(
  parent: HTMLElement,
  doc: string,
  onChange: (text: string) => void,
): EditorHandle {
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc,
      extensions: [
        basicSetup,
        cpp(),
        oneDark,
        fillHeight,
        EditorView.updateListener.of((update) => {
          if (update.docChanged && !update.transactions.some((t) => t.annotation(fromWorkspace))) {
            onChange(update.state.doc.toString());
          }
        }),
      ],
    }),
  });
  return {
    setValue(text) {
      if (text === view.state.doc.toString()) return;
      view.dispatch({
        changes: { from: 0, to: view.state.doc.length, insert: text },
        // Its own undo step, so undo gives back exactly the child's text from before.
        annotations: [fromWorkspace.of(true), isolateHistory.of('full')],
      });
    },
    destroy: () => view.destroy(),
  };
}
