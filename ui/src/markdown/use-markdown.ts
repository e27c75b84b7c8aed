import { useEffect, useState } from 'preact/hooks';

type Render = (text: string) => string;

// markdown-it only matters once the tutor has replied, so it stays out of the first screen's script.
let render: Render | null = null;
let loading: Promise<Render> | null = null;

/** The Markdown renderer once loaded (null until then); `needed` starts the loading. */
export function useMarkdown(needed: boolean): Render | null {
  const [loaded, setLoaded] = useState<Render | null>(() => render);
  useEffect(() => {
    if (!needed || loaded) return;
    loading ??= import('./render').then((module) => (render = module.renderMarkdown));
    let mounted = true;
    void loading.then((r) => mounted && setLoaded(() => r));
    return () => {
      mounted = false;
    };
  }, [needed, loaded]);
  return loaded;
}
