// The hub clients of this TypeScript server process, one per announcement
// file, and the projects attached to each.
//
// The TypeScript server loads this module once and creates the plugin once
// per project, so the clients live here, where every project's plugin finds
// them: the language server then sees a single plugin session, and a query
// about a generated file is answered by every project that has it.
"use strict"

const { HubClient } = require("./hub_client")

const clients = new Map() // ls.json path -> { client, links: Set<ProjectLink> }

function attach(lsJson, link, log) {
  let entry = clients.get(lsJson)
  if (!entry) {
    const links = new Set()
    const client = new HubClient(lsJson, log, {
      renameLocations: (file, position) => renameLocations(links, file, position),
    })
    entry = { client, links }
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

module.exports = { attach, detach }
