export function StatTile({ label, value, sub }: { label: string; value: string; sub?: string }) {
  return (
    <div className="tile">
      <div className="tileval">{value}</div>
      <div className="tilelabel">{sub ? `${label} · ${sub}` : label}</div>
    </div>
  );
}
