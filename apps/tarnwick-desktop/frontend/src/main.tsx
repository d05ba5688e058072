import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { AppShell } from "./components/AppShell";
import { ErrorProvider } from "./components/ErrorProvider";
import "./styles.css";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ErrorProvider>
      <AppShell />
    </ErrorProvider>
  </StrictMode>,
);
