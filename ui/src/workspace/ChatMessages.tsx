import { memo } from 'preact/compat';
import { useLayoutEffect, useMemo, useRef } from 'preact/hooks';
import type { MarkdownView } from '../markdown/streaming';
import { CodeBlockWatch } from '../markdown/code-block-watch';
import { useMarkdownView } from '../markdown/use-markdown';
import type { ChatBubble } from '../tutor/bubbles';
import type { WorkspaceModel } from './model';
import type { ScreenProps } from './use-model-state';

/** The conversation; it keeps its end in view after every change. */
export function ChatMessages({ model, state }: ScreenProps) {
  const list = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = list.current;
    if (element) element.scrollTop = element.scrollHeight;
  }, [state.chatBubbles, state.thinkingShown]);

  return (
    <div class="messages" ref={list}>
      {state.chatBubbles.map((bubble, i) =>
        bubble.md ? (
          <ReplyBubble key={i} bubble={bubble} model={model} applyLabel={model.strings.applyCode} />
        ) : (
          <PlainBubble key={i} bubble={bubble} />
        ),
      )}
      {state.thinkingShown && <div class="msg ai thinking">{model.strings.thinking}</div>}
    </div>
  );
}

// Bubbles redraw only when their own entry changes: while a reply streams, earlier ones stay as
// they are.
const PlainBubble = memo(function PlainBubble({ bubble }: { bubble: ChatBubble }) {
  return <div class={`msg ${bubble.role}`}>{bubble.text}</div>;
});

interface ReplyProps {
  bubble: ChatBubble;
  model: WorkspaceModel;
  applyLabel: string;
}

// The tutor's reply as Markdown, with "Use this code" once it holds a closed code block. While it
// streams, the same component receives each longer text and redraws only the reply's open end.
const ReplyBubble = memo(function ReplyBubble({ bubble, model, applyLabel }: ReplyProps) {
  const View = useMarkdownView(true);
  const element = useRef<HTMLDivElement>(null);
  const view = useRef<MarkdownView | null>(null);
  const watch = useMemo(() => new CodeBlockWatch((text) => model.core.extractCodeBlock(text)), [model]);
  const codeBlock = bubble.role === 'ai' ? watch.update(bubble.text) : null;

  useLayoutEffect(() => {
    if (!View || !element.current) return;
    if (view.current?.element !== element.current) view.current = new View(element.current);
    view.current.show(bubble.text);
  }, [View, bubble.text]);

  return (
    <>
      {View ? (
        <div key="md" class={`msg ${bubble.role} md`} ref={element} />
      ) : (
        <div key="text" class={`msg ${bubble.role}`}>
          {bubble.text}
        </div>
      )}
      {codeBlock !== null && (
        <button type="button" class="apply-code" onClick={() => model.applyCode(codeBlock)}>
          {applyLabel}
        </button>
      )}
    </>
  );
});
