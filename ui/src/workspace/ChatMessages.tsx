import { memo } from 'preact/compat';
import { useLayoutEffect, useMemo, useRef } from 'preact/hooks';
import { useMarkdown } from '../markdown/use-markdown';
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
      {state.chatBubbles.map((bubble, i) => (
        <Bubble key={i} bubble={bubble} model={model} applyLabel={model.strings.applyCode} />
      ))}
      {state.thinkingShown && <div class="msg ai thinking">{model.strings.thinking}</div>}
    </div>
  );
}

interface BubbleProps {
  bubble: ChatBubble;
  model: WorkspaceModel;
  applyLabel: string;
}

// Bubbles are immutable, so only a new or replaced bubble (a streaming reply) renders again.
const Bubble = memo(function Bubble({ bubble, model, applyLabel }: BubbleProps) {
  const renderMarkdown = useMarkdown(bubble.md === true);
  const html = useMemo(
    () => (bubble.md && renderMarkdown ? renderMarkdown(bubble.text) : null),
    [bubble, renderMarkdown],
  );
  const codeBlock = useMemo(
    () => (bubble.md && bubble.role === 'ai' ? model.core.extractCodeBlock(bubble.text) : null),
    [bubble, model],
  );
  return (
    <>
      {html !== null ? (
        <div class={`msg ${bubble.role} md`} dangerouslySetInnerHTML={{ __html: html }} />
      ) : (
        <div class={`msg ${bubble.role}`}>{bubble.text}</div>
      )}
      {codeBlock !== null && (
        <button type="button" class="apply-code" onClick={() => model.applyCode(codeBlock)}>
          {applyLabel}
        </button>
      )}
    </>
  );
});
