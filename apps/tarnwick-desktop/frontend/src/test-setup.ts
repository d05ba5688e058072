import "@testing-library/jest-dom/vitest";
import { vi } from "vitest";

// user-event advances fake timers through this hook.
(globalThis as unknown as { jest: unknown }).jest = { advanceTimersByTime: vi.advanceTimersByTime };
