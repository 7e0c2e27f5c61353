// Runs the package's tests against the JavaScript that `npm pack` ships
// instead of the TypeScript sources: every module that resolves to a file
// under src/ is loaded from the same place under dist/ (built by
// `npm run build`). The tests, fixtures and loopback helpers themselves stay
// TypeScript and still go through tsx, so register this after tsx:
//
//   node --import tsx --import ./test/against-dist.mjs --test test/*.test.ts
import { existsSync } from "node:fs"
import { register } from "node:module"
import { fileURLToPath } from "node:url"

const sourceRoot = new URL("../src/", import.meta.url).href
const distRoot = new URL("../dist/", import.meta.url).href
if (!existsSync(fileURLToPath(new URL("index.js", distRoot)))) {
  console.error("against-dist: dist/index.js is missing; run `npm run build` first")
  process.exit(1)
}

const hooks = `
const sourceRoot = ${JSON.stringify(sourceRoot)}
const distRoot = ${JSON.stringify(distRoot)}
export async function resolve(specifier, context, nextResolve) {
  const resolved = await nextResolve(specifier, context)
  if (!resolved.url.startsWith(sourceRoot) || !/\\.[cm]?ts$/.test(resolved.url)) return resolved
  const url = distRoot + resolved.url.slice(sourceRoot.length).replace(/ts$/, "js")
  return { ...resolved, url, format: "module" }
}
`
register(`data:text/javascript,${encodeURIComponent(hooks)}`)
