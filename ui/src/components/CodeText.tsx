// Catalogue texts mark a command or a folder name with backticks: shown as code, not as the marks.
export function CodeText({ text }: { text: string }) {
  const pieces = text.split("`");
  // An unpaired mark is no markup: the text stays as written.
  if (pieces.length % 2 === 0) return <>{text}</>;
  return <>{pieces.map((piece, index) => (index % 2 === 1 ? <code key={index}>{piece}</code> : piece))}</>;
}
