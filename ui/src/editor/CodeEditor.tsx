import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import type { EditorHandle } from './codemirror';

interface CodeEditorProps {
  value: string;
  /** Receives the whole text after every change the child makes. */
  onChange: (text: string) => void;
}

/**
 * The sketch editor, bound both ways to `value`. CodeMirror loads with the first code tab, so the
 * first screen does not wait for it; the editor lives exactly as long as this component.
 */
export function CodeEditor({ value, onChange }: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const editor = useRef<EditorHandle | null>(null);
  const latest = useRef({ value, onChange });
  latest.current = { value, onChange };
  // The child's own edits come back as `value`; by then the document may already be further on,
  // and pushing the echo back would undo the keystrokes in between.
  const lastReported = useRef<string | null>(null);

  useEffect(() => {
    let handle: EditorHandle | null = null;
    let disposed = false;
    void import('./codemirror').then(({ createEditor }) => {
      if (disposed || !host.current) return;
      handle = createEditor(host.current, latest.current.value, (text) => {
        lastReported.current = text;
        latest.current.onChange(text);
      });
      editor.current = handle;
    });
    return () => {
      disposed = true;
      handle?.destroy();
      editor.current = null;
    };
  }, []);

  useLayoutEffect(() => {
    if (value !== lastReported.current) editor.current?.setValue(value);
  }, [value]);

  return <div class="cm-host" ref={host} />;
}
