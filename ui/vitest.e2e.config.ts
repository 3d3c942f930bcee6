import { defineConfig } from "vitest/config";

// Browser flows drive Debian's chromium against the built page; they run one file at a time so
// the browsers do not compete for the machine.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.test.ts"],
    setupFiles: ["e2e/support/setup.ts"],
    fileParallelism: false,
    // Generous limits: the machine may be shared, and a browser start then takes seconds.
    testTimeout: 90000,
    hookTimeout: 60000,
    expect: { poll: { timeout: 20000 } },
  },
});
