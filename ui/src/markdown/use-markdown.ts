import { useEffect, useState } from 'preact/hooks';

type ViewClass = typeof import('./streaming').MarkdownView;

// markdown-it only matters once the tutor has replied, so it stays out of the first screen's script.
let loaded: ViewClass | null = null;
let loading: Promise<ViewClass> | null = null;

/** The Markdown view once loaded (null until then); `needed` starts the loading. */
export function useMarkdownView(needed: boolean): ViewClass | null {
  const [view, setView] = useState<ViewClass | null>(() => loaded);
  useEffect(() => {
    if (!needed || view) return;
    loading ??= import('./streaming').then((module) => (loaded = module.MarkdownView));
    let mounted = true;
    void loading.then((v) => mounted && setView(() => v));
    return () => {
      mounted = false;
    };
  }, [needed, view]);
  return view;
}
