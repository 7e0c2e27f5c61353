#!/usr/bin/env node
// The `vantrel` command of @vantrel/cli. The tool itself is a native binary
// that npm installs as a platform package (one per operating system and CPU,
// each an optional dependency of this package that npm skips on other
// machines); this launcher finds the one installed here and runs it with the
// same arguments, standard streams and environment, and exits as it did.
"use strict"

const { spawn } = require("node:child_process")
const { accessSync, chmodSync, constants: fsConstants } = require("node:fs")
const { constants } = require("node:os")
const path = require("node:path")

const platformPackages = {
  "linux x64": "@vantrel/cli-linux-x64",
}

function fail(message) {
  process.stderr.write(`vantrel: ${message}\n`)
  process.exit(1)
}

function binaryPath() {
  const name = platformPackages[`${process.platform} ${process.arch}`]
  if (!name) {
    fail(`no prebuilt binary for ${process.platform}-${process.arch}; build vantrel from source instead`)
  }
  let manifest
  try {
    manifest = require.resolve(`${name}/package.json`)
  } catch {
    fail(`${name} is not installed; reinstall @vantrel/cli without --omit=optional`)
  }
  const binary = path.join(path.dirname(manifest), "bin", "vantrel")
  // Some unpackers drop the executable bit; put it back.
  try {
    accessSync(binary, fsConstants.X_OK)
  } catch {
    try {
      chmodSync(binary, 0o755)
    } catch {
      // spawn reports the failure below.
    }
  }
  return binary
}

const binary = binaryPath()
const child = spawn(binary, process.argv.slice(2), { stdio: "inherit" })
// The tool may run for long (generate --watch, lsp): a signal that stops the
// launcher goes on to the tool, and the launcher ends when the tool does.
const forwarded = ["SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT"]
for (const signal of forwarded) {
  process.on(signal, () => child.kill(signal))
}
child.on("error", (error) => fail(`cannot run ${binary}: ${error.message}`))
child.on("exit", (code, signal) => {
  if (signal) {
    // Die of the same signal, so that the caller sees what the tool saw.
    for (const name of forwarded) process.removeAllListeners(name)
    process.kill(process.pid, signal)
    process.exitCode = 128 + (constants.signals[signal] ?? 0)
    return
  }
  process.exitCode = code ?? 1
})
