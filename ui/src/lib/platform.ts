// Read once when the script loads; the window's web view names Windows in its user agent.
export const isWindows: boolean = navigator.userAgent.includes("Windows");

export const binName = "Recycle Bin";
