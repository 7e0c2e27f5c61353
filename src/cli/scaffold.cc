// The scaffold's files are fixed texts; {NAME}, {API} (the generated
// client's npm name), {OUT} (its output directory), {VERSION} (this
// tool's version) and {RUNTIME}, {PLUGIN} (where npm gets this tool's
// packages) are filled in. The project is the reference for a minimal
// working setup, so the texts change only together with the tool.
#include "cli/scaffold.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "cli/cli.h"
#include "cli/local_packages.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCargoToml = R"([workspace]
members = ["server"]
resolver = "2"
)";

// A project made by an installed tool whose crates are not published: cargo
// takes them from the copies in vendor/, which the workspace excludes so that
// each stays a package of its own (cargo inside vendor/ would otherwise take
// it for a stray member of this workspace).
constexpr std::string_view kVendoredCargoToml = R"([workspace]
members = ["server"]
exclude = ["vendor"]
resolver = "2"

# The vantrel crates are not on the Rust crate registry yet: until they are,
# cargo builds the copies that `vantrel new` took from its installation.
[patch.crates-io]
vantrel = { path = "vendor/vantrel-{VERSION}" }
vantrel-macros = { path = "vendor/vantrel-macros-{VERSION}" }
)";

constexpr std::string_view kVantrelToml = R"([[package]]
cargo = "server"
ts = "{API}"

[app]
src = ["app/src/**/*.ts"]

[lint]
unused-endpoints = "warn"
)";

constexpr std::string_view kGitignore = R"(/target
node_modules/
)";

constexpr std::string_view kServerCargoToml = R"([package]
name = "server"
version = "0.1.0"
edition = "2021"

[dependencies]
axum = "0.8"
serde = { version = "1", features = ["derive"] }
tokio = { version = "1", features = ["macros", "net", "rt-multi-thread"] }
tower-http = { version = "0.7", features = ["limit", "timeout"] }
vantrel = "{VERSION}"
)";

constexpr std::string_view kServerMainRs = R"(use std::collections::BTreeMap;
use std::sync::{Arc, Mutex, MutexGuard, PoisonError};
use std::time::Duration;

use axum::extract::State;
use axum::http::StatusCode;
use serde::{Deserialize, Serialize};
use tower_http::limit::RequestBodyLimitLayer;
use tower_http::timeout::TimeoutLayer;
use vantrel::{api, api_router, Api, ApiError, ApiRouter, Body, Created, Json, Path};

/// A user of the system.
#[derive(Clone, Debug, Deserialize, Serialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct User {
    pub id: i32,
    pub display_name: String,
}

#[derive(Clone, Debug, Deserialize, Serialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct CreateUser {
    pub display_name: String,
}

#[derive(Clone, Debug, Deserialize, Serialize, ApiError)]
#[serde(tag = "_tag")]
pub enum UserError {
    #[status(404)]
    UserNotFound { id: i32 },
}

/// What every handler can reach, handed to the routes in `main`. The users
/// live in memory here; a real server keeps a database pool in its state.
#[derive(Clone, Default)]
pub struct AppState {
    users: Arc<Mutex<BTreeMap<i32, User>>>,
}

impl AppState {
    /// A panic elsewhere cannot leave the map half-changed (nothing that can
    /// fail runs under the lock), so a poisoned lock is taken as it is.
    fn users(&self) -> MutexGuard<'_, BTreeMap<i32, User>> {
        self.users.lock().unwrap_or_else(PoisonError::into_inner)
    }
}

/// Fetch one user by id.
#[api(get, "/users/{id}")]
pub async fn get_user(State(state): State<AppState>, id: Path<i32>) -> Result<Json<User>, UserError> {
    let user = state.users().get(&*id).cloned();
    user.map(Json).ok_or(UserError::UserNotFound { id: *id })
}

/// Create a user.
#[api(post, "/users")]
pub async fn create_user(State(state): State<AppState>, body: Body<CreateUser>) -> Result<Created<User>, UserError> {
    let mut users = state.users();
    // Memory runs out long before the ids do.
    let id = users.keys().next_back().map_or(1, |last| last.saturating_add(1));
    let user = User {
        id,
        display_name: body.into_inner().display_name,
    };
    users.insert(id, user.clone());
    Ok(Created(user))
}

#[api_router]
pub fn routes() -> ApiRouter<AppState> {
    ApiRouter::new().endpoint(get_user).endpoint(create_user)
}

#[tokio::main]
async fn main() {
    let state = AppState::default();
    state.users().insert(
        1,
        User {
            id: 1,
            display_name: "Sample".to_owned(),
        },
    );
    let app = routes()
        // Bodies here are a few bytes of JSON; anything declared longer is
        // refused with 413 before it is read.
        .layer(RequestBodyLimitLayer::new(64 * 1024))
        // A request that takes longer than this (a client that stalls) gets 408.
        .layer(TimeoutLayer::with_status_code(StatusCode::REQUEST_TIMEOUT, Duration::from_secs(10)))
        .with_state::<()>(state)
        .into_router();
    // PORT=0 takes any free port; the address printed is the one bound.
    let port = match std::env::var("PORT") {
        Ok(text) => text.parse::<u16>().unwrap_or_else(|_| {
            eprintln!("PORT must be a port number (0 to 65535), not {text:?}");
            std::process::exit(2)
        }),
        Err(_) => 3000,
    };
    let listener = match tokio::net::TcpListener::bind(("127.0.0.1", port)).await {
        Ok(listener) => listener,
        Err(error) => {
            eprintln!("cannot listen on 127.0.0.1:{port}: {error}");
            std::process::exit(1)
        }
    };
    let address = listener.local_addr().expect("a bound socket has an address");
    println!("listening on http://{address}");
    axum::serve(listener, app).await.expect("serve");
}
)";

constexpr std::string_view kPackageJson = R"({
  "name": "{NAME}",
  "private": true,
  "workspaces": ["app"],
  "scripts": {
    "server": "cargo run -p server",
    "app": "npm start --workspace {NAME}-app",
    "typecheck": "npm run typecheck --workspaces"
  }
}
)";

constexpr std::string_view kAppPackageJson = R"({
  "name": "{NAME}-app",
  "private": true,
  "type": "module",
  "scripts": {
    "start": "tsx src/main.ts",
    "typecheck": "tsc --noEmit"
  },
  "dependencies": {
    "@vantrel/effect-runtime": "{RUNTIME}",
    "effect": "4.0.0-beta.78"
  },
  "devDependencies": {
    "@types/node": "^20",
    "@vantrel/typescript-plugin": "{PLUGIN}",
    "tsx": "^4",
    "typescript": "^5.9"
  }
}
)";

constexpr std::string_view kAppTsconfig = R"({
  "compilerOptions": {
    "strict": true,
    "noEmit": true,
    "target": "ES2022",
    "module": "ESNext",
    "moduleResolution": "bundler",
    "skipLibCheck": true,
    "types": ["node"],
    "paths": {
      "{API}": ["../{OUT}/index.ts"],
      "{API}/*": ["../{OUT}/*"]
    }
  },
  "include": ["src", "../{OUT}"]
}
)";

constexpr std::string_view kAppMainTs = R"(import { Effect } from "effect"
import { getUser } from "{API}/endpoints/users"
import { layer } from "{API}"

// The server's port, as `npm run server` was given it.
const baseUrl = `http://127.0.0.1:${process.env.PORT ?? "3000"}`

const program = getUser({ id: 1 }).pipe(
  Effect.tap((user) => Effect.log(user.displayName)),
  Effect.provide(layer({ baseUrl })),
)

Effect.runPromise(program).catch((error) => {
  console.error(error)
  process.exitCode = 1
})
)";

struct Placeholder {
  std::string_view marker;
  std::string value;
};

/// `text` with every placeholder replaced, in one pass so that an inserted
/// value is never scanned again.
std::string fill(std::string_view text, const std::vector<Placeholder>& placeholders) {
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (const Placeholder& p : placeholders) {
      if (text.substr(i, p.marker.size()) == p.marker) {
        result += p.value;
        i += p.marker.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) result += text[i++];
  }
  return result;
}

/// Anything at `path`, a dangling symbolic link included: writing through
/// one would fail with a less helpful message. An entry that cannot be
/// examined counts as absent, and the writes then report the real problem.
bool entry_exists(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::symlink_status(path, ec);
  return !ec && status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

}  // namespace

bool is_valid_project_name(std::string_view name) {
  constexpr size_t kMaxLength = 64;
  if (name.empty() || name.size() > kMaxLength || name[0] < 'a' || name[0] > 'z') return false;
  for (char c : name) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

std::vector<ScaffoldFile> scaffold_files(std::string_view name, bool vendored) {
  const std::string project(name);
  const std::string api = "@" + project + "/api";
  const std::string version = kVersion;
  // npm reads a file: dependency relative to the package.json that names it
  // (app/). A path inside the project keeps it working wherever it is moved
  // or cloned, long after the installation that made it is gone.
  auto npm_source = [&](const std::string& package) {
    return vendored ? "file:../vendor/vantrel-" + package + "-" + version + ".tgz" : "^" + version;
  };
  const std::vector<Placeholder> values = {
      {"{NAME}", project},
      {"{API}", api},
      {"{OUT}", "target/vantrel/packages/" + api},
      {"{VERSION}", version},
      {"{RUNTIME}", npm_source("effect-runtime")},
      {"{PLUGIN}", npm_source("typescript-plugin")},
  };
  const fs::path dir(project);
  return {
      {dir / "Cargo.toml", fill(vendored ? kVendoredCargoToml : kCargoToml, values)},
      {dir / "vantrel.toml", fill(kVantrelToml, values)},
      {dir / ".gitignore", fill(kGitignore, values)},
      {dir / "server" / "Cargo.toml", fill(kServerCargoToml, values)},
      {dir / "server" / "src" / "main.rs", fill(kServerMainRs, values)},
      {dir / "package.json", fill(kPackageJson, values)},
      {dir / "app" / "package.json", fill(kAppPackageJson, values)},
      {dir / "app" / "tsconfig.json", fill(kAppTsconfig, values)},
      {dir / "app" / "src" / "main.ts", fill(kAppMainTs, values)},
  };
}

base::Result<base::Unit, std::string> write(const fs::path& path, std::string_view text) {
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return base::err(ec.message());
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return base::err(std::string(std::strerror(errno)));
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  int write_error = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    write_error = errno;
  }
  if (!written) return base::err(std::string(std::strerror(write_error)));
  return base::Unit{};
}

namespace {

/// Copies this release's local packages from an installation into `to`.
base::Result<base::Unit, std::string> copy_local_packages(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) return base::err(to.string() + ": " + ec.message());
  for (const std::string& entry : local_package_entries(kVersion)) {
    fs::copy(from / entry, to / entry, fs::copy_options::recursive, ec);
    if (ec) return base::err("cannot copy " + (from / entry).string() + ": " + ec.message());
  }
  return base::Unit{};
}

}  // namespace

base::Result<int, std::string> new_project(std::string_view name, const std::optional<fs::path>& local_packages,
                                           std::ostream& out) {
  if (!is_valid_project_name(name)) {
    return base::err(std::string(
        "project names must start with a lowercase letter and hold only lowercase letters, digits, - and _ "
        "(they name a Cargo package and an npm scope)"));
  }
  if (entry_exists(fs::path(name))) return base::err("directory `" + std::string(name) + "` already exists");
  for (const ScaffoldFile& file : scaffold_files(name, local_packages.has_value())) {
    auto written = write(file.path, file.text);
    if (!written) return base::err(std::move(written).error());
  }
  if (local_packages) {
    auto copied = copy_local_packages(*local_packages, fs::path(name) / "vendor");
    if (!copied) return base::err(std::move(copied).error());
  }
  out << "created " << name << "/\n"
      << "next steps:\n"
      << "  cd " << name << "\n"
      << "  vantrel generate        # extract + generate the Effect client\n"
      << "  npm install\n"
      << "  npm run server           # start the API server\n"
      << "  npm run app              # run the example client\n";
  if (local_packages) {
    out << "vendor/ holds vantrel's crates and npm packages from this installation; the project\n"
        << "uses them until they are published\n";
  }
  return 0;
}

}  // namespace vantrel::cli
