import { defineConfig } from "vitest/config";

// Browser flows drive Debian's chromium against the built page; they run one file at a time so
// the browsers do not compete for the machine.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.test.ts"],
    fileParallelism: false,
    testTimeout: 30000,
    hookTimeout: 30000,
  },
});
