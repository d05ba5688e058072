import { createContext, useCallback, useContext, useRef, useState, type ReactNode } from "react";

export interface Toast {
  id: number;
  message: string;
}

type ReportError = (message: string) => void;

const TOAST_MS = 8000;

const ReportContext = createContext<ReportError | null>(null);

/** Shows reported errors as toasts at the bottom right, each for 8 seconds or until dismissed. */
export function ErrorProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const nextId = useRef(0);

  const dismiss = useCallback((id: number) => setToasts((list) => list.filter((t) => t.id !== id)), []);

  const report = useCallback(
    (message: string) => {
      const id = nextId.current++;
      setToasts((list) => [...list, { id, message }]);
      setTimeout(() => dismiss(id), TOAST_MS);
    },
    [dismiss],
  );

  return (
    <ReportContext.Provider value={report}>
      {children}
      <div className="toasts" role="alert" aria-live="assertive">
        {toasts.map((t) => (
          <div className="toast" key={t.id}>
            <div className="toast-msg">{t.message}</div>
            <button type="button" className="toast-x" aria-label="Dismiss" onClick={() => dismiss(t.id)}>
              ×
            </button>
          </div>
        ))}
      </div>
    </ReportContext.Provider>
  );
}

export function useReportError(): ReportError {
  const report = useContext(ReportContext);
  if (!report) throw new Error("useReportError must be used within <ErrorProvider>");
  return report;
}
