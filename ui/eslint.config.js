// Lint rules for the front end: the recommended JavaScript and TypeScript checks, the rules of
// hooks, no import cycles, and the layers of src/, lowest first: model/ and lib/ (pure: records,
// tables and computation), host/ (talks to the program), state/ (the flows), then components/ and
// the root view. A file imports only from its own layer and those below.
import js from "@eslint/js";
import prettier from "eslint-config-prettier";
import { createNodeResolver, importX } from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const page = ["./src/components", "./src/MainView.tsx", "./src/main.tsx"];
const layers = [
  { target: ["./src/model", "./src/lib"], from: ["./src/host", "./src/state", ...page], name: "model/ and lib/" },
  { target: "./src/host", from: ["./src/state", ...page], name: "host/" },
  { target: "./src/state", from: page, name: "state/" },
  { target: "./src/components", from: ["./src/MainView.tsx", "./src/main.tsx"], name: "components/" },
];

export default tseslint.config(
  { ignores: ["dist/", "node_modules/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  {
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "import-x": importX },
    settings: {
      "import-x/extensions": [".ts", ".tsx", ".js"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/resolver-next": [createNodeResolver({ extensions: [".ts", ".tsx", ".js", ".json"] })],
    },
    // Type imports count too: a circle of types is still two modules that cannot be read apart.
    rules: { "import-x/no-cycle": ["error", { includeTypes: true }] },
  },
  {
    files: ["src/**"],
    // A test may reach upward for its fixtures and the page it renders.
    ignores: ["**/*.test.*", "src/test/**"],
    plugins: { "import-x": importX },
    rules: {
      "import-x/no-restricted-paths": [
        "error",
        {
          zones: layers.map(({ target, from, name }) => ({
            target,
            from,
            message: `${name} may not import from a layer above its own.`,
          })),
        },
      ],
    },
  },
  prettier,
);
