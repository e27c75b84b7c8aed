// uPlot formats its numbers in `navigator.language` as soon as it loads, and a system in the C
// locale (LANG=C, as many a school machine or service runs) gives "C", which is no language tag:
// uPlot would throw and the Plot view stay empty. Such a page formats as English does.
try {
  Intl.getCanonicalLocales(navigator.language);
} catch {
  Object.defineProperty(navigator, 'language', { value: 'en-US', configurable: true });
}
