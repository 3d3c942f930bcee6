// Every browser flow ends with its pages closed, whatever the test did.
import { afterEach } from "vitest";
import { closeOpenPages } from "./browser";

afterEach(closeOpenPages);
