// A JavaScript string can hold a lone UTF-16 surrogate (half of an emoji, cut by an edit or a
// paste). JSON.stringify writes it as an escape that the core's UTF-8 JSON parser refuses, and the
// whole record would be lost (the tutor's prompt would lose the code, the circuit, everything), so
// each lone surrogate in a text value becomes U+FFFD instead.
const loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** The JSON text the core's modules read. */
export function jsonText(value: unknown): string {
  return JSON.stringify(value, (_key, item: unknown) =>
    typeof item === 'string' ? item.replace(loneSurrogate, '\uFFFD') : item,
  );
}
