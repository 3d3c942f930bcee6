// A ref that holds the value of the last render, for callbacks that outlive the render they were
// made in (a flow awaiting the host reads the page as it is now, not as it was when it started).
import { useLayoutEffect, useRef } from "react";

export function useLatest<T>(value: T): { readonly current: T } {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}
