// The hub clients of this TypeScript server process, one per announcement
// file, and the projects attached to each.
//
// The TypeScript server loads this module once and creates the plugin once
// per project, so the clients live here, where every project's plugin finds
// them: the language server then sees a single plugin session, and a query
// about a generated file is answered by every project that has it.
"use strict"

const fs = require("node:fs")
const { HubClient } = require("./hub_client")

const clients = new Map() // ls.json path -> { client, links: Set<ProjectLink> }

function attach(lsJson, link, log) {
  let entry = clients.get(lsJson)
  if (!entry) {
    const links = new Set()
    const client = new HubClient(lsJson, log, {
      renameLocations: (file, position) => renameLocations(links, file, position),
      saveFiles: (files) => saveFiles(entry, files, log),
    })
    entry = { client, links, saving: Promise.resolve() }
    clients.set(lsJson, entry)
    client.start()
  }
  entry.links.add(link)
  return entry.client
}

function detach(lsJson, link) {
  const entry = clients.get(lsJson)
  if (!entry) return
  entry.links.delete(link)
  if (entry.links.size === 0) {
    clients.delete(lsJson)
    entry.client.stop()
  }
}

// The places that refer to what lies at the position, from each attached
// project whose program holds the file, each place once.
function renameLocations(links, file, position) {
  const seen = new Set()
  const result = []
  for (const link of links) {
    for (const location of link.renameLocations(file, position)) {
      const key = `${location.file}\u0000${location.start}\u0000${location.length}`
      if (seen.has(key)) continue
      seen.add(key)
      result.push(location)
    }
  }
  return result
}

// Writes to disk the buffers the TypeScript server holds open for the
// files; a file it does not hold open is left alone (its disk text is the
// truth, and the server wrote it itself). The texts are taken now and the
// writes wait for those of the previous request, so the disk ends up with
// the newest text. A file whose disk text is already the buffer's is not
// rewritten, so that editors watching it see no change to reload.
function saveFiles(entry, files, log) {
  const texts = new Map()
  for (const file of files) {
    for (const link of entry.links) {
      let text = null
      try {
        text = link.openText(file)
      } catch (error) {
        log(`cannot read the buffer of ${file}: ${error.stack || error}`)
      }
      if (text !== null) {
        texts.set(file, text)
        break
      }
    }
  }
  if (texts.size === 0) return
  const save = async (file, text) => {
    try {
      const disk = await fs.promises.readFile(file, "utf8").catch(() => null)
      if (disk === text) return
      // In place, so that a symbolic link, the mode and other hard links
      // stay as they were.
      await fs.promises.writeFile(file, text)
      log(`saved ${file}`)
    } catch (error) {
      log(`cannot save ${file}: ${error.message}`)
    }
  }
  entry.saving = entry.saving.then(() => Promise.all([...texts].map(([file, text]) => save(file, text))))
}

module.exports = { attach, detach }
