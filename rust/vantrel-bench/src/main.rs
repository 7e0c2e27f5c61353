//! One JSON endpoint (application state, a path value, a query struct and a
//! body, behind a middleware layer) served through vantrel and through plain
//! axum extractors, loaded side by side over loopback in one run. Prints, for each, requests per second of wall time
//! and requests per second of the server thread's own CPU time, and the
//! ratios.
//!
//! Each server runs on a tokio runtime of its own with one worker thread,
//! and the load driver on a third; rounds alternate between the two servers
//! so that drift in the machine's load hits both alike. On a shared machine
//! the wall-time figures swing with other processes, while the CPU time the
//! server thread spends per request does not, so that ratio is the one to
//! read. Every round is bounded in requests and in time.
//!
//! Usage: `vantrel-bench [ROUNDS] [REQUESTS_PER_ROUND] [CONNECTIONS]`

use std::net::SocketAddr;
use std::sync::Arc;
use std::time::{Duration, Instant};

use axum::extract::Request;
use axum::http::HeaderValue;
use axum::middleware::Next;
use axum::response::Response;

use serde::{Deserialize, Serialize};
use tokio::io::{AsyncReadExt, AsyncWriteExt};
use tokio::net::{TcpListener, TcpStream};

#[derive(Deserialize)]
pub struct Filter {
    pub verbose: bool,
    pub tag: Option<String>,
}

#[derive(Deserialize)]
pub struct NewItem {
    pub name: String,
    pub quantity: u32,
}

#[derive(Serialize)]
pub struct Item {
    pub id: u32,
    pub name: String,
    pub quantity: u32,
    pub tag: Option<String>,
    pub verbose: bool,
}

/// The application state both servers hold, as real servers hold a pool or
/// a configuration.
#[derive(Clone)]
pub struct Shop {
    pub prefix: Arc<str>,
}

impl Shop {
    fn new() -> Self {
        Self {
            prefix: Arc::from("shop:"),
        }
    }
}

/// The middleware both servers run around the endpoint: a response header.
async fn stamp(request: Request, next: Next) -> Response {
    let mut response = next.run(request).await;
    response
        .headers_mut()
        .insert("x-served-by", HeaderValue::from_static("bench"));
    response
}

/// The work both servers do: the same for both, and cheap, so that the
/// extraction and response around it is what gets measured.
fn make_item(shop: &Shop, id: u32, filter: &Filter, body: &NewItem) -> Item {
    Item {
        id,
        name: format!("{}{}", shop.prefix, body.name),
        quantity: body.quantity,
        tag: filter.tag.clone(),
        verbose: filter.verbose,
    }
}

mod through_vantrel {
    use super::{make_item, stamp, Filter, Item, NewItem, Shop};
    use axum::extract::State;
    use vantrel::{api, ApiRouter, Body, Json, Path, Query};

    #[api(post, "/items/{id}")]
    pub async fn put_item(
        State(shop): State<Shop>,
        id: Path<u32>,
        filter: Query<Filter>,
        body: Body<NewItem>,
    ) -> Json<Item> {
        Json(make_item(&shop, *id, &filter, &body))
    }

    pub fn router() -> axum::Router {
        ApiRouter::new()
            .endpoint(put_item)
            .layer(axum::middleware::from_fn(stamp))
            .with_state(Shop::new())
            .into_router()
    }
}

mod through_axum {
    use super::{make_item, stamp, Filter, Item, NewItem, Shop};
    use axum::extract::{Path, Query, State};
    use axum::routing::post;
    use axum::Json;

    async fn put_item(
        State(shop): State<Shop>,
        Path(id): Path<u32>,
        Query(filter): Query<Filter>,
        Json(body): Json<NewItem>,
    ) -> Json<Item> {
        Json(make_item(&shop, id, &filter, &body))
    }

    pub fn router() -> axum::Router {
        axum::Router::new()
            .route("/items/{id}", post(put_item))
            .layer(axum::middleware::from_fn(stamp))
            .with_state(Shop::new())
    }
}

async fn serve(router: axum::Router) -> SocketAddr {
    let listener = TcpListener::bind("127.0.0.1:0").await.expect("bind 127.0.0.1");
    let addr = listener.local_addr().expect("local address");
    tokio::spawn(async move { axum::serve(listener, router).await.expect("serve") });
    addr
}

const BODY: &str = r#"{"name":"widget","quantity":3}"#;

fn request_bytes(addr: SocketAddr) -> Vec<u8> {
    format!(
        "POST /items/42?verbose=true&tag=blue HTTP/1.1\r\nhost: {addr}\r\ncontent-type: application/json\r\ncontent-length: {}\r\n\r\n{BODY}",
        BODY.len()
    )
    .into_bytes()
}

/// Reads one response from `stream` (status line, headers, a body of
/// content-length bytes); returns whether it was a 200. `buffer` keeps bytes
/// read past the response.
async fn read_response(stream: &mut TcpStream, buffer: &mut Vec<u8>) -> std::io::Result<bool> {
    loop {
        if let Some(end) = buffer.windows(4).position(|w| w == b"\r\n\r\n") {
            let head = std::str::from_utf8(&buffer[..end])
                .unwrap_or_default()
                .to_ascii_lowercase();
            let ok = head.starts_with("http/1.1 200");
            let length: usize = head
                .lines()
                .find_map(|l| l.strip_prefix("content-length:"))
                .and_then(|v| v.trim().parse().ok())
                .unwrap_or(0);
            let total = end + 4 + length;
            while buffer.len() < total {
                read_more(stream, buffer).await?;
            }
            buffer.drain(..total);
            return Ok(ok);
        }
        read_more(stream, buffer).await?;
    }
}

async fn read_more(stream: &mut TcpStream, buffer: &mut Vec<u8>) -> std::io::Result<()> {
    let mut chunk = [0u8; 4096];
    let n = stream.read(&mut chunk).await?;
    if n == 0 {
        return Err(std::io::ErrorKind::UnexpectedEof.into());
    }
    buffer.extend_from_slice(&chunk[..n]);
    Ok(())
}

/// One connection sending `count` requests one after another.
async fn client(addr: SocketAddr, count: usize) -> std::io::Result<usize> {
    let mut stream = TcpStream::connect(addr).await?;
    stream.set_nodelay(true)?;
    let request = request_bytes(addr);
    let mut buffer = Vec::new();
    let mut ok = 0;
    for _ in 0..count {
        stream.write_all(&request).await?;
        ok += usize::from(read_response(&mut stream, &mut buffer).await?);
    }
    Ok(ok)
}

/// The CPU time the calling thread has used so far.
fn thread_cpu_time() -> Duration {
    let mut now = libc::timespec { tv_sec: 0, tv_nsec: 0 };
    // SAFETY: clock_gettime writes one timespec through a valid pointer.
    let rc = unsafe { libc::clock_gettime(libc::CLOCK_THREAD_CPUTIME_ID, &mut now) };
    assert_eq!(rc, 0, "clock_gettime(CLOCK_THREAD_CPUTIME_ID) failed");
    Duration::new(now.tv_sec as u64, now.tv_nsec as u32)
}

/// A server on a runtime of its own, with one worker thread whose CPU time
/// can be read.
struct Server {
    runtime: tokio::runtime::Runtime,
    addr: SocketAddr,
}

impl Server {
    fn start(router: axum::Router) -> Self {
        let runtime = tokio::runtime::Builder::new_multi_thread()
            .worker_threads(1)
            .enable_all()
            .build()
            .expect("runtime");
        let addr = runtime.block_on(serve(router));
        Self { runtime, addr }
    }

    /// The CPU time of the server's worker thread (tasks spawned on the
    /// runtime run on it).
    async fn cpu_time(&self) -> Duration {
        self.runtime
            .spawn(async { thread_cpu_time() })
            .await
            .expect("cpu time task")
    }
}

/// One round against `server`: requests per second of wall time and of the
/// server thread's CPU time.
async fn round(server: &Server, requests: usize, connections: usize) -> (f64, f64) {
    let per_connection = requests / connections;
    let cpu_before = server.cpu_time().await;
    let started = Instant::now();
    let tasks: Vec<_> = (0..connections)
        .map(|_| tokio::spawn(client(server.addr, per_connection)))
        .collect();
    let mut ok = 0;
    for task in tasks {
        match tokio::time::timeout(Duration::from_secs(60), task).await {
            Ok(Ok(Ok(n))) => ok += n,
            other => panic!("a load connection failed: {other:?}"),
        }
    }
    let elapsed = started.elapsed().as_secs_f64();
    let cpu = (server.cpu_time().await - cpu_before).as_secs_f64();
    assert_eq!(ok, per_connection * connections, "every request must answer 200");
    (ok as f64 / elapsed, ok as f64 / cpu)
}

fn arg(n: usize, default: usize) -> usize {
    std::env::args().nth(n).and_then(|a| a.parse().ok()).unwrap_or(default)
}

fn median(mut values: Vec<f64>) -> f64 {
    values.sort_by(f64::total_cmp);
    values[values.len() / 2]
}

fn main() {
    let rounds = arg(1, 15).max(1);
    let requests = arg(2, 10_000);
    let connections = arg(3, 16).max(1);

    let library = Server::start(through_vantrel::router());
    let plain = Server::start(through_axum::router());
    let driver = tokio::runtime::Builder::new_multi_thread()
        .worker_threads(1)
        .enable_all()
        .build()
        .expect("runtime");

    driver.block_on(async {
        // Warm both up: connections, allocator, caches.
        round(&library, requests / 10, connections).await;
        round(&plain, requests / 10, connections).await;
        let (mut library_runs, mut plain_runs) = (Vec::new(), Vec::new());
        for i in 0..rounds {
            // Alternate which goes first, so neither always follows the other.
            if i % 2 == 0 {
                library_runs.push(round(&library, requests, connections).await);
                plain_runs.push(round(&plain, requests, connections).await);
            } else {
                plain_runs.push(round(&plain, requests, connections).await);
                library_runs.push(round(&library, requests, connections).await);
            }
        }
        // Each round's pair ran back to back: the median of the pairs' ratios.
        let ratio = |pick: fn(&(f64, f64)) -> f64| {
            median(library_runs.iter().zip(&plain_runs).map(|(l, p)| pick(l) / pick(p)).collect())
        };
        let wall = |runs: &[(f64, f64)]| median(runs.iter().map(|r| r.0).collect());
        let cpu = |runs: &[(f64, f64)]| median(runs.iter().map(|r| r.1).collect());
        println!("one JSON endpoint (state, path value, query struct, body; a middleware layer) over loopback; {rounds} rounds of {requests} requests on {connections} connections");
        println!("                   requests/s (wall)   requests per server CPU-second");
        println!("  through vantrel: {:>17.0}   {:>17.0}", wall(&library_runs), cpu(&library_runs));
        println!("  plain axum:      {:>17.0}   {:>17.0}", wall(&plain_runs), cpu(&plain_runs));
        println!("  ratio vantrel / axum (median of the rounds' ratios): wall {:.3}, CPU {:.3}", ratio(|r| r.0), ratio(|r| r.1));
    });
}
