import type { CSSProperties, ReactNode } from "react";

const MONO: CSSProperties = { fontFamily: "monospace", fontSize: 12 };

/** A labelled value on one line; `mono` for ids and addresses. */
export function InfoRow(props: { label: string; value: ReactNode; mono?: boolean; style?: CSSProperties }) {
  return (
    <div className="row" style={props.style}>
      <span className="k">{props.label}</span>
      <span className="v" style={props.mono ? MONO : undefined}>
        {props.value}
      </span>
    </div>
  );
}
