// Help pages, addressed by a path that keeps its slashes.
import { Effect } from "effect"
import { pages } from "@bookshop/api"

/** The title of the help page at `path` (such as "help/shipping"), or nothing when there is none. */
export const helpTitle = (path: string) =>
  pages.getPage({ path }).pipe(
    Effect.map((page) => page.title),
    Effect.catchTag("PageNotFound", () => Effect.succeed(undefined)),
  )
