// Lint rules for the front end: the recommended JavaScript and TypeScript checks, the rules of
// hooks, and the layering of src/ (model/ and lib/ stay pure: no views, flows or host).
import js from "@eslint/js";
import prettier from "eslint-config-prettier";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const upperLayers = ["**/components/**", "**/state/**", "**/host/**", "**/MainView*"];

export default tseslint.config(
  { ignores: ["dist/", "node_modules/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  {
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
  {
    files: ["src/model/**", "src/lib/**"],
    ignores: ["**/*.test.*"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [{ group: upperLayers, message: "model/ and lib/ are pure." }] }],
    },
  },
  prettier,
);
