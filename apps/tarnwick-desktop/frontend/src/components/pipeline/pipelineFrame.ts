export type PipelineMode = "train" | "infer";

/** What one frame reads of the drawing's latest properties. */
export interface PipelineView {
  numStages: number;
  mode: PipelineMode;
  rate: number;
  myStage?: number | null;
}

export interface FlowPacket {
  /** Link units: 0 at "data", numStages + 1 at the output end. */
  pos: number;
  dir: 1 | -1;
  /** −1…1, scaled to a vertical offset from the middle line. */
  lane: number;
  color: string;
  speed: number;
}

export interface PipelineState {
  packets: FlowPacket[];
  lastStart: number;
  prevFrame: number;
  elapsed: number;
}

const MARGIN = 40;
const MAX_PACKETS = 80;
const MAX_STEP_S = 0.05;
// Far beyond anything readable in the column; keeps a nonsense stage count from stalling frames.
const MAX_STAGES = 256;
const PACKET_COLORS = ["#6ea8fe", "#38d39f", "#f778ba", "#f59e0b", "#a78bfa", "#22d3ee"];
const GRADIENT_COLOR = "#f43f5e";
const TAU = Math.PI * 2;

export function createPipelineState(now: number): PipelineState {
  return { packets: [], lastStart: 0, prevFrame: now, elapsed: 0 };
}

/** Milliseconds between packet starts: rate/120 per second, between 0.8 and 18 per second. */
export function packetInterval(rate: number): number {
  return 1000 / Math.min(Math.max(rate / 120, 0.8), 18);
}

function stageCount(numStages: number): number {
  return Math.min(Math.max(Math.floor(numStages) || 0, 0), MAX_STAGES);
}

function circle(ctx: CanvasRenderingContext2D, x: number, y: number, r: number) {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, TAU);
}

/** Advances the animation to timestamp `t` (ms) and draws it on a `width` × `height` area. */
export function drawPipelineFrame(
  ctx: CanvasRenderingContext2D,
  state: PipelineState,
  view: PipelineView,
  width: number,
  height: number,
  t: number,
): void {
  const dt = Math.min((t - state.prevFrame) / 1000, MAX_STEP_S);
  state.prevFrame = t;
  state.elapsed += dt;

  const stages = stageCount(view.numStages);
  const last = stages + 1;
  const xAt = (pos: number) => MARGIN + ((width - 2 * MARGIN) * pos) / last;
  const mid = height / 2;

  ctx.clearRect(0, 0, width, height);

  ctx.lineWidth = 2;
  for (let i = 0; i < last; i++) {
    const gradient = ctx.createLinearGradient(xAt(i), mid, xAt(i + 1), mid);
    gradient.addColorStop(0, "rgba(110,168,254,0.20)");
    gradient.addColorStop(1, "rgba(56,211,159,0.20)");
    ctx.strokeStyle = gradient;
    ctx.beginPath();
    ctx.moveTo(xAt(i), mid);
    ctx.lineTo(xAt(i + 1), mid);
    ctx.stroke();
  }

  const interval = packetInterval(view.rate);
  if (t - state.lastStart > interval && state.packets.length < MAX_PACKETS) {
    state.lastStart = t;
    state.packets.push({
      pos: 0,
      dir: 1,
      lane: (Math.sin(0.011 * t) + Math.sin(0.007 * t)) / 2,
      color: PACKET_COLORS[Math.floor((t / interval) % 6)],
      speed: 1.1 + 0.5 * Math.sin(0.003 * t),
    });
  }

  state.packets = state.packets.filter((p) => {
    p.pos += p.dir * p.speed * dt * 1.8;
    if (p.dir > 0 && p.pos >= last) {
      if (view.mode !== "train") return false;
      p.dir = -1;
      p.pos = last;
      p.color = GRADIENT_COLOR;
    }
    return p.dir > 0 || p.pos > 0;
  });
  for (const p of state.packets) {
    const x = xAt(p.pos);
    const y = mid + p.lane * 0.22 * height;
    ctx.fillStyle = p.color;
    for (let k = 1; k <= 3; k++) {
      ctx.globalAlpha = 0.12 * (4 - k);
      circle(ctx, x - p.dir * 5 * k, y, 3.2 - 0.5 * k);
      ctx.fill();
    }
    ctx.globalAlpha = 1;
    ctx.shadowColor = p.color;
    ctx.shadowBlur = 10;
    circle(ctx, x, y, 3.6);
    ctx.fill();
    ctx.shadowBlur = 0;
  }

  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  for (let s = 1; s <= stages; s++) {
    const x = xAt(s);
    const mine = view.myStage != null && view.myStage === s - 1;
    const r = mine ? 13 : 10;
    if (mine) {
      ctx.globalAlpha = 0.5;
      ctx.strokeStyle = "rgba(56,211,159,0.9)";
      ctx.lineWidth = 2.5;
      circle(ctx, x, mid, r + 6 + 4 * Math.sin(3 * state.elapsed));
      ctx.stroke();
      ctx.globalAlpha = 1;
    }
    const body = ctx.createRadialGradient(x, mid, 2, x, mid, r);
    body.addColorStop(0, mine ? "#38d39f" : "#2a3340");
    body.addColorStop(1, mine ? "#1f8f6c" : "#1a2028");
    ctx.fillStyle = body;
    circle(ctx, x, mid, r);
    ctx.fill();
    ctx.strokeStyle = mine ? "#38d39f" : "rgba(255,255,255,0.15)";
    ctx.lineWidth = 1.5;
    ctx.stroke();
    ctx.font = "600 11px -apple-system, sans-serif";
    ctx.fillStyle = mine ? "#04140d" : "rgba(230,237,243,0.75)";
    ctx.fillText(String(s - 1), x, mid);
  }

  ctx.font = "12px -apple-system, sans-serif";
  ctx.fillStyle = "rgba(230,237,243,0.4)";
  ctx.fillText("data", xAt(0), mid - 22);
  ctx.fillText(view.mode === "train" ? "loss" : "out", xAt(last), mid - 22);
}
