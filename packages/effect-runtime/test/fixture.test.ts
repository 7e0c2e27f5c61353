// The client tests exercise the runtime through fixtures/acme-kitchen, a
// generated package; they only mean something while it is what the
// generator prints. So it must equal the generator's golden package
// (tests/engine/gen/golden/acme-kitchen) file for file. The golden's
// package.json and tsconfig.json are left out: this package's own tsconfig
// maps the imports to its sources, where the golden's maps them into an
// app's node_modules.
import assert from "node:assert/strict"
import { readFileSync, readdirSync } from "node:fs"
import path from "node:path"
import { test } from "node:test"
import { fileURLToPath } from "node:url"

const here = path.dirname(fileURLToPath(import.meta.url))
const fixture = path.join(here, "fixtures/acme-kitchen")
const golden = path.resolve(here, "../../../tests/engine/gen/golden/acme-kitchen")

const typeScriptFiles = (dir: string): Array<string> =>
  readdirSync(dir, { recursive: true, encoding: "utf8" })
    .filter((file) => file.endsWith(".ts"))
    .sort()

test("the fixture package is the generator's golden package", () => {
  const files = typeScriptFiles(golden)
  assert.deepEqual(typeScriptFiles(fixture), files, `the fixture's files differ from ${golden}'s`)
  for (const file of files) {
    assert.equal(
      readFileSync(path.join(fixture, file), "utf8"),
      readFileSync(path.join(golden, file), "utf8"),
      `${file} differs from the golden; copy the golden's .ts files into test/fixtures/acme-kitchen and adapt the tests`,
    )
  }
})
