/** A labelled bar for a fraction from 0 to 1, shown in whole per cent. */
export function MeterRow({ label, value }: { label: string; value: number }) {
  const percent = Math.round(100 * Math.min(1, Math.max(0, value)));
  return (
    <div className="meterrow">
      <span className="k">{label}</span>
      <div className="metertrack">
        <div className="meterfill" style={{ width: `${percent}%` }} />
      </div>
      <span className="citycount">{percent}%</span>
    </div>
  );
}
