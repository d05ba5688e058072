import { render, screen } from "@testing-library/react";

import { App } from "./App";

test("renders the app column", () => {
  render(<App />);
  expect(screen.getByRole("main")).toHaveTextContent("Tarnwick");
});
