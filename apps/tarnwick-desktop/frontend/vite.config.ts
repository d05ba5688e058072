import { defineConfig } from "vitest/config";

// One page, one script, one style sheet: the desktop app embeds exactly these files.
export default defineConfig({
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    modulePreload: false,
    assetsInlineLimit: 0,
    rollupOptions: {
      // The page and the program's asset table ask for these paths by name.
      output: {
        codeSplitting: false,
        entryFileNames: "assets/index-C_LT6HqB.js",
        assetFileNames: "assets/index-C3Mw__Xu[extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["./src/test-setup.ts"],
  },
});
