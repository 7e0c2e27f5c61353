//! One JSON endpoint (a path value, a query struct and a body) served through
//! vantrel and through plain axum extractors, loaded side by side over
//! loopback in one run. Prints requests per second of each and their ratio.
//!
//! The servers run on one tokio worker thread and the load driver on
//! another, so both sides see the same machine; rounds alternate between the
//! two servers so that drift in the machine's load hits both alike. Every
//! round is bounded in requests and in time.
//!
//! Usage: vantrel-bench [ROUNDS] [REQUESTS_PER_ROUND] [CONNECTIONS]

use std::net::SocketAddr;
use std::time::{Duration, Instant};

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

/// The work both servers do: the same for both, and cheap, so that the
/// extraction and response around it is what gets measured.
fn make_item(id: u32, filter: &Filter, body: &NewItem) -> Item {
    Item { id, name: body.name.clone(), quantity: body.quantity, tag: filter.tag.clone(), verbose: filter.verbose }
}

mod through_vantrel {
    use super::{make_item, Filter, Item, NewItem};
    use vantrel::{api, ApiRouter, Body, Json, Path, Query};

    #[api(post, "/items/{id}")]
    pub async fn put_item(id: Path<u32>, filter: Query<Filter>, body: Body<NewItem>) -> Json<Item> {
        Json(make_item(*id, &filter, &body))
    }

    pub fn router() -> axum::Router {
        ApiRouter::new().endpoint(put_item).into_router()
    }
}

mod through_axum {
    use super::{make_item, Filter, Item, NewItem};
    use axum::extract::{Path, Query};
    use axum::routing::post;
    use axum::Json;

    async fn put_item(Path(id): Path<u32>, Query(filter): Query<Filter>, Json(body): Json<NewItem>) -> Json<Item> {
        Json(make_item(id, &filter, &body))
    }

    pub fn router() -> axum::Router {
        axum::Router::new().route("/items/{id}", post(put_item))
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
            let head = std::str::from_utf8(&buffer[..end]).unwrap_or_default().to_ascii_lowercase();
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

/// Requests per second of one round against `addr`.
async fn round(addr: SocketAddr, requests: usize, connections: usize) -> f64 {
    let per_connection = requests / connections;
    let started = Instant::now();
    let tasks: Vec<_> = (0..connections).map(|_| tokio::spawn(client(addr, per_connection))).collect();
    let mut ok = 0;
    for task in tasks {
        match tokio::time::timeout(Duration::from_secs(60), task).await {
            Ok(Ok(Ok(n))) => ok += n,
            other => panic!("a load connection failed: {other:?}"),
        }
    }
    let elapsed = started.elapsed().as_secs_f64();
    assert_eq!(ok, per_connection * connections, "every request must answer 200");
    ok as f64 / elapsed
}

fn arg(n: usize, default: usize) -> usize {
    std::env::args().nth(n).and_then(|a| a.parse().ok()).unwrap_or(default)
}

fn main() {
    let rounds = arg(1, 15).max(1);
    let requests = arg(2, 10_000);
    let connections = arg(3, 16).max(1);

    let servers = tokio::runtime::Builder::new_multi_thread().worker_threads(1).enable_all().build().expect("runtime");
    let (library, plain) = servers.block_on(async { (serve(through_vantrel::router()).await, serve(through_axum::router()).await) });
    let driver = tokio::runtime::Builder::new_multi_thread().worker_threads(1).enable_all().build().expect("runtime");

    driver.block_on(async {
        // Warm both up: connections, allocator, caches.
        round(library, requests / 10, connections).await;
        round(plain, requests / 10, connections).await;
        let (mut library_rps, mut plain_rps) = (Vec::new(), Vec::new());
        for i in 0..rounds {
            // Alternate which goes first, so neither always follows the other.
            if i % 2 == 0 {
                library_rps.push(round(library, requests, connections).await);
                plain_rps.push(round(plain, requests, connections).await);
            } else {
                plain_rps.push(round(plain, requests, connections).await);
                library_rps.push(round(library, requests, connections).await);
            }
        }
        // Each round's pair ran back to back, so the median of the pairs'
        // ratios is steadier than the ratio of the medians on a busy machine.
        let mut ratios: Vec<f64> = library_rps.iter().zip(&plain_rps).map(|(l, p)| l / p).collect();
        let median = |v: &mut Vec<f64>| {
            v.sort_by(f64::total_cmp);
            v[v.len() / 2]
        };
        let (l, p, r) = (median(&mut library_rps), median(&mut plain_rps), median(&mut ratios));
        println!("one JSON endpoint (path value, query struct, body) over loopback; {rounds} rounds of {requests} requests on {connections} connections");
        println!("  through vantrel: {l:>9.0} requests/s (median of rounds)");
        println!("  plain axum:      {p:>9.0} requests/s (median of rounds)");
        println!("  ratio vantrel / axum: {r:.3} (median of the rounds' ratios; {:.3} to {:.3})", ratios[0], ratios[ratios.len() - 1]);
    });
}
