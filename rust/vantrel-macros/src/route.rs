//! The parameter names of a route template, read as `vantrel` reads them:
//! "{name}" anywhere (the name runs to the next "}"), and ":name" anywhere
//! (up to the next "/", "{" or "}", scanned again from just after the ":").

pub fn route_params(route: &str) -> Vec<String> {
    let chars: Vec<char> = route.chars().collect();
    let mut names = Vec::new();
    let mut i = 0;
    while i < chars.len() {
        match chars[i] {
            '{' => match chars[i + 1..].iter().position(|c| *c == '}') {
                Some(len) => {
                    names.push(chars[i + 1..i + 1 + len].iter().collect());
                    i += len + 2;
                }
                None => break,
            },
            ':' => {
                let rest = &chars[i + 1..];
                let len = rest
                    .iter()
                    .position(|c| matches!(c, '/' | '{' | '}'))
                    .unwrap_or(rest.len());
                names.push(rest[..len].iter().collect());
                i += 1;
            }
            _ => i += 1,
        }
    }
    names
}

#[cfg(test)]
mod tests {
    use super::route_params;

    #[test]
    fn names_in_order() {
        for (route, expected) in [
            ("/users/{id}/posts/{post_id}", vec!["id", "post_id"]),
            ("/files/:name", vec!["name"]),
            ("/x/:a:b", vec!["a:b", "b"]),
            ("/a/{b", vec![]),
            ("/a/{*rest}", vec!["*rest"]),
            ("/a/:b/c", vec!["b"]),
        ] {
            assert_eq!(route_params(route), expected, "{route}");
        }
    }
}
