// Build-time settings the page reads from `import.meta.env`.
interface ImportMetaEnv {
  /** The account service's address; empty or absent switches family accounts off. */
  readonly VITE_CLOUD_URL?: string;
  readonly VITE_CLOUD_ANON_KEY?: string;
}
