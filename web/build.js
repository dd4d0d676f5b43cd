// The name of the build this page belongs to; scripts/serve-web writes it, as it does into sw.js.
export const build = 'unbuilt';
