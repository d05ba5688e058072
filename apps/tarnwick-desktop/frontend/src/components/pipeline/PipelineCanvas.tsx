import { useEffect, useRef } from "react";

import { createPipelineState, drawPipelineFrame, type PipelineView } from "./pipelineFrame";

export interface PipelineCanvasProps extends PipelineView {
  height?: number;
}

/** A pipeline-parallel job drawn live: stage nodes with packets flowing between them. */
export function PipelineCanvas(props: PipelineCanvasProps) {
  const { height = 130 } = props;
  const canvasRef = useRef<HTMLCanvasElement>(null);
  // Frames read the latest properties, so new status or job data never restarts the drawing.
  const viewRef = useRef<PipelineView>(props);
  viewRef.current = props;

  useEffect(() => {
    const canvas = canvasRef.current!;
    const ctx = canvas.getContext("2d");
    if (!ctx) return;

    let width = 0;
    const size = () => {
      const ratio = Math.min(window.devicePixelRatio || 1, 2);
      width = canvas.clientWidth;
      const w = Math.round(width * ratio);
      const h = Math.round(height * ratio);
      // Assigning the backing size clears the picture, so only do it when it changes.
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
      }
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    };
    size();
    const observer = new ResizeObserver(size);
    observer.observe(canvas);

    const state = createPipelineState(performance.now());
    let frame = 0;
    const tick = (t: number) => {
      drawPipelineFrame(ctx, state, viewRef.current, width, height, t);
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
    };
  }, [height]);

  return <canvas ref={canvasRef} style={{ width: "100%", height, display: "block" }} />;
}
