//! Sample values of every API type, chosen to reach the edges of each shape:
//! empty and non-ASCII strings, integer bounds within 2^53, absent and null
//! options, empty and nested containers, every enum variant.

use std::collections::{BTreeMap, BTreeSet, HashMap, HashSet, LinkedList, VecDeque};

use chrono::{DateTime, Utc};
use rust_decimal::Decimal;
use serde::Serialize;
use serde_json::json;
use uuid::Uuid;

use crate::types::*;

/// The largest integer a JavaScript number holds exactly.
const MAX_SAFE: i64 = (1 << 53) - 1;

/// Each API type's name and its samples as the JSON text serde_json writes.
pub fn all() -> Vec<(&'static str, Vec<String>)> {
    vec![
        ("Primitives", texts(primitives())),
        ("Measure", texts(measures())),
        ("UserId", texts(vec![UserId(Uuid::nil()), UserId(uuid(1))])),
        ("Email", texts(emails())),
        ("Tags", texts(vec![Tags(vec![]), Tags(vec!["a".into(), "".into(), "ü\"\\\n".into()])])),
        ("Externals", texts(externals())),
        ("Formats", texts(formats())),
        ("WideInts", texts(wide_ints())),
        ("Containers", texts(containers())),
        ("Optionals", texts(optionals())),
        ("Strict", texts(vec![Strict { a: 0, b: None }, Strict { a: 4_000_000_000, b: Some("x".into()) }])),
        ("Keyed", texts(vec![Keyed {
            by_id: BTreeMap::from([(0, "zero".into()), (4_000_000_000, "big".into())]),
            by_offset: BTreeMap::from([(-9_007_199_254_740_993, true), (7, false)]),
            by_uuid: BTreeMap::from([(uuid(3), 3)]),
            by_role: HashMap::from([(Role::SuperUser, 1)]),
            by_user: HashMap::from([(UserId(uuid(4)), 4)]),
        }])),
        ("Patch", texts(vec![Patch::default(), Patch { name: Some("n".into()), count: 2, tags: vec!["a".into()] }])),
        // A value serde never reads back (`computed`) stays at its default
        // here: serde itself would not give another one back.
        ("Skips", texts(vec![
            Skips { kept: 1, internal: 0, note: String::new(), computed: 0, secret: None },
            Skips { kept: 2, internal: 0, note: "n".into(), computed: 0, secret: Some("s".into()) },
        ])),
        ("Renamed", texts(vec![renamed()])),
        ("Generics", texts(vec![generics()])),
        ("Flattened", texts(flattened())),
        ("FlatEvent", texts(vec![
            FlatEvent::Created { name: "n".into(), stamps: Stamps { created_at: 1, updated_by: None } },
            FlatEvent::Deleted,
        ])),
        ("CamelFields", texts(vec![CamelFields { user_id2: 1, first_name: "Ada".into(), x: true, overridden: 2 }])),
        ("PascalFields", texts(vec![PascalFields { user_id2: 1, first_name: "Ada".into(), x: true }])),
        ("SnakeFields", texts(vec![SnakeFields { user_id2: 1, first_name: "Ada".into(), x: true }])),
        ("KebabFields", texts(vec![KebabFields { user_id2: 1, first_name: "Ada".into(), x: true }])),
        ("ScreamingFields", texts(vec![ScreamingFields { user_id2: 1, first_name: "Ada".into(), x: true }])),
        ("OddCamelFields", texts(vec![OddCamelFields { XMLParser: 1, __a__b: 2, trailing_: 3 }])),
        ("OddPascalFields", texts(vec![OddPascalFields { XMLParser: 1, __a__b: 2, trailing_: 3 }])),
        ("OddSnakeCapitals", texts(vec![OddSnakeCapitals { XMLParser: 1 }])),
        ("OddSnakeUnderscores", texts(vec![OddSnakeUnderscores { __a__b: 1 }])),
        ("OddKebabCapitals", texts(vec![OddKebabCapitals { XMLParser: 1 }])),
        ("OddKebabUnderscores", texts(vec![OddKebabUnderscores { __a__b: 1 }])),
        ("OddScreamingCapitals", texts(vec![OddScreamingCapitals { XMLParser: 1 }])),
        ("OddScreamingUnderscores", texts(vec![OddScreamingUnderscores { __a__b: 1 }])),
        ("EscapedTags", texts(vec![EscapedTags::Quote, EscapedTags::Backslash { n: 1 }, EscapedTags::LineBreak])),
        ("Status", texts(vec![Status::Active, Status::Suspended, Status::Deleted])),
        ("Shape", texts(shapes())),
        ("CamelVariants", texts(vec![CamelVariants::XMLParser, CamelVariants::UserId2, CamelVariants::V2Name { some_field: 1 }])),
        ("PascalVariants", texts(vec![PascalVariants::XMLParser, PascalVariants::UserId2, PascalVariants::V2Name { some_field: 1 }])),
        ("SnakeVariants", texts(vec![SnakeVariants::XMLParser, SnakeVariants::UserId2, SnakeVariants::V2Name { some_field: 1 }])),
        ("KebabVariants", texts(vec![KebabVariants::XMLParser, KebabVariants::UserId2, KebabVariants::V2Name { some_field: 1 }])),
        ("ScreamingVariants", texts(vec![ScreamingVariants::XMLParser, ScreamingVariants::UserId2, ScreamingVariants::V2Name { some_field: 1 }])),
        ("OddCamelVariant", texts(vec![OddCamelVariant::Odd_Name])),
        ("OddPascalVariant", texts(vec![OddPascalVariant::Odd_Name])),
        ("OddSnakeVariant", texts(vec![OddSnakeVariant::Odd_Name])),
        ("OddKebabVariant", texts(vec![OddKebabVariant::Odd_Name])),
        ("OddScreamingVariant", texts(vec![OddScreamingVariant::Odd_Name])),
        ("SerdeSnakeFields", texts(vec![SerdeSnakeFields { userName: 1 }])),
        ("SerdeScreamingFields", texts(vec![SerdeScreamingFields { userName: 1, _private: 2, a_b_: 3 }])),
        ("SerdeKebabFields", texts(vec![SerdeKebabFields { a_b_: 1 }])),
        ("SerdePascalVariant", texts(vec![SerdePascalVariant::Foo_Bar])),
        ("SerdeCamelVariant", texts(vec![SerdeCamelVariant::Foo_Bar])),
        ("SerdeSnakeVariant", texts(vec![SerdeSnakeVariant::Foo_Bar])),
        ("RawNames", texts(vec![RawNames { r#type: "t".into(), r#match: 1 }])),
        ("RawCamel", texts(vec![RawCamel { r#loop_count: 1 }])),
        ("RawVariant", texts(vec![RawVariant::r#FooBar, RawVariant::r#match { r#type: 2 }])),
        ("Role", texts(vec![Role::Admin, Role::SuperUser, Role::ReadOnly])),
        ("Access", texts(vec![Access::Admin, Access::ReadOnly, Access::Guest])),
        ("LowerUnits", texts(vec![LowerUnits::UserId, LowerUnits::XMLParser, LowerUnits::V2Name])),
        ("UpperUnits", texts(vec![UpperUnits::UserId, UpperUnits::XMLParser, UpperUnits::V2Name])),
        ("PascalUnits", texts(vec![PascalUnits::UserId, PascalUnits::XMLParser, PascalUnits::V2Name])),
        ("CamelUnits", texts(vec![CamelUnits::UserId, CamelUnits::XMLParser, CamelUnits::V2Name])),
        ("SnakeUnits", texts(vec![SnakeUnits::UserId, SnakeUnits::XMLParser, SnakeUnits::V2Name])),
        ("ScreamingUnits", texts(vec![ScreamingUnits::UserId, ScreamingUnits::XMLParser, ScreamingUnits::V2Name])),
        ("KebabUnits", texts(vec![KebabUnits::UserId, KebabUnits::XMLParser, KebabUnits::V2Name])),
        (
            "ScreamingKebabUnits",
            texts(vec![ScreamingKebabUnits::UserId, ScreamingKebabUnits::XMLParser, ScreamingKebabUnits::V2Name]),
        ),
        ("LowerFields", texts(vec![LowerFields { user_id2: 1, first_name: "Ada".into(), x: true }])),
        ("UpperFields", texts(vec![UpperFields { user_id2: 1, first_name: "Ada".into(), x: true }])),
        ("ScreamingKebabFields", texts(vec![ScreamingKebabFields { user_id2: 1, first_name: "Ada".into(), x: true }])),
        ("SerdeLowerFields", texts(vec![SerdeLowerFields { userName: 1 }])),
        ("Command", texts(commands())),
        ("Activity", texts(activities())),
        ("Notice", texts(notices())),
        ("Frame", texts(frames())),
        ("Loose", texts(loose())),
        ("Point", texts(vec![Point(0, 0), Point(i32::MIN, i32::MAX)])),
        ("Triple", texts(vec![Triple(String::new(), false, None), Triple("ü".into(), true, Some(u8::MAX))])),
        ("Nothing", texts(vec![Nothing()])),
        ("Marker", texts(vec![Marker])),
        ("TupleFields", texts(tuple_fields())),
        ("Sequences", texts(sequences())),
        ("Comment", texts(vec![comment_tree()])),
        ("Expr", texts(vec![Expr::Num { value: 0 }, expr()])),
        ("Folder", texts(vec![folder()])),
        ("OneTuple", texts(vec![OneTuple { single: (true,) }])),
        ("SplitField", texts(vec![SplitField { name: "n".into(), other: 1, plain: 2 }])),
        ("SplitRule", texts(vec![SplitRule { user_id: 1, first_name: "Ada".into(), overridden: 2 }])),
        ("SplitRole", texts(vec![SplitRole::Both, SplitRole::Plain])),
        ("Document", texts(documents())),
        ("WireError", texts(wire_errors())),
        ("RuledError", texts(ruled_errors())),
    ]
}

fn flattened() -> Vec<Flattened> {
    let stamps = Stamps { created_at: 7, updated_by: Some("u".into()) };
    vec![
        Flattened {
            id: 1,
            meta: Meta { owner: UserId(uuid(6)), stamps: stamps.clone() },
            extra: HashMap::new(),
        },
        Flattened {
            id: 2,
            meta: Meta { owner: UserId(uuid(7)), stamps: Stamps { created_at: 0, updated_by: None } },
            extra: HashMap::from([("color".to_string(), json!("red")), ("n".to_string(), json!([1, {"a": null}]))]),
        },
    ]
}

fn generics() -> Generics {
    Generics {
        users: Page { items: vec![UserId(uuid(5))], next: Some("n".into()) },
        counts: Page { items: vec![0, 255], next: None },
        nested: Page { items: vec![Page { items: vec![true], next: None }], next: None },
        tree: Tree {
            value: "root".into(),
            children: vec![Tree { value: "leaf".into(), children: vec![] }],
        },
        either: vec![Either::Left(7), Either::Right { value: "r".into() }],
        tagged: vec![Tagged::Wrapped(Wrapper { inner: Role::Admin, count: 2 }), Tagged::Empty],
        typed: Typed { id: 9, marker: std::marker::PhantomData },
        marked: Marked { marker: std::marker::PhantomData, x: 1 },
        keyed: BTreeMap::from([(Key(0), true), (Key(65535), false)]),
        labelled: Labelled { label: "l".into() },
        items: vec![-128, 127],
    }
}

fn texts<T: Serialize>(values: Vec<T>) -> Vec<String> {
    values.iter().map(|v| serde_json::to_string(v).expect("samples serialise")).collect()
}

fn uuid(n: u128) -> Uuid {
    Uuid::from_u128(0x0123_4567_89ab_cdef_0123_4567_89ab_cdef ^ n)
}

fn time(text: &str) -> DateTime<Utc> {
    DateTime::parse_from_rfc3339(text).expect("valid time").with_timezone(&Utc)
}

fn primitives() -> Vec<Primitives> {
    let zero = Primitives {
        flag: false,
        tiny: 0,
        byte: 0,
        short: 0,
        ushort: 0,
        int: 0,
        uint: 0,
        long: 0,
        ulong: 0,
        huge: 0,
        uhuge: 0,
        size: 0,
        isize: 0,
        single: 0.0,
        double: 0.0,
        text: String::new(),
        boxed_text: "".into(),
    };
    let high = Primitives {
        flag: true,
        tiny: i8::MAX,
        byte: u8::MAX,
        short: i16::MAX,
        ushort: u16::MAX,
        int: i32::MAX,
        uint: u32::MAX,
        long: MAX_SAFE,
        ulong: MAX_SAFE as u64,
        huge: MAX_SAFE as i128,
        uhuge: MAX_SAFE as u128,
        size: MAX_SAFE as usize,
        isize: MAX_SAFE as isize,
        single: 0.1,
        double: 1.0e300,
        text: "quote \" backslash \\ newline \n tab \t nul \u{0} emoji 🦀 ß".into(),
        boxed_text: "boxed ✓".into(),
    };
    let low = Primitives {
        flag: false,
        tiny: i8::MIN,
        byte: 1,
        short: i16::MIN,
        ushort: 1,
        int: i32::MIN,
        uint: 1,
        long: -MAX_SAFE,
        ulong: 1,
        huge: -MAX_SAFE as i128,
        uhuge: 1,
        size: 1,
        isize: -MAX_SAFE as isize,
        single: -3.5,
        double: -0.1,
        text: "\u{2028}\u{7f}".into(),
        boxed_text: "x".into(),
    };
    vec![zero, high, low]
}

fn measures() -> Vec<Measure> {
    vec![
        Measure { value: 5e-324 },
        Measure { value: 1.7976931348623157e308 },
        Measure { value: 123456.789 },
        Measure { value: 1.0 },
        Measure { value: -0.0 },
        // JSON has no number for these; serde_json writes null.
        Measure { value: f64::NAN },
        Measure { value: f64::NEG_INFINITY },
    ]
}

fn emails() -> Vec<Email> {
    vec![Email { address: "ada@example.com".into() }, Email { address: String::new() }]
}

fn externals() -> Vec<Externals> {
    vec![
        Externals {
            id: Uuid::nil(),
            at: time("1970-01-01T00:00:00Z"),
            price: Decimal::ZERO,
            extra: serde_json::Value::Null,
            maybe_extra: None,
        },
        Externals {
            id: uuid(2),
            at: time("2024-02-29T23:59:59.123456789Z"),
            price: Decimal::new(150, 2),
            extra: json!({"nested": [1, 2.5, "three", null, true, {"deep": {}}], "empty": []}),
            maybe_extra: Some(json!("text")),
        },
        Externals {
            id: uuid(3),
            at: time("2031-06-15T12:30:00+02:00"),
            price: Decimal::MAX,
            extra: json!(-9007199254740991i64),
            maybe_extra: Some(json!([])),
        },
        Externals {
            id: uuid(4),
            at: time("1999-12-31T23:59:59.5Z"),
            price: Decimal::new(-123456, 3),
            extra: json!("a string"),
            maybe_extra: Some(json!({"k": false})),
        },
    ]
}

fn wide_ints() -> Vec<WideInts> {
    let safe = MAX_SAFE as u64;
    vec![
        // Within 2^53: a client with numbers reads these too.
        WideInts {
            long: -MAX_SAFE,
            ulong: safe,
            huge: 1,
            uhuge: 2,
            size: 3,
            signed_size: -4,
            ids: vec![0, safe],
            by_id: BTreeMap::from([(u64::MAX, -MAX_SAFE)]),
            maybe: None,
        },
        WideInts {
            long: i64::MIN,
            ulong: u64::MAX,
            huge: i128::MIN,
            uhuge: u128::MAX,
            size: usize::MAX,
            signed_size: isize::MIN,
            ids: vec![safe + 1, safe + 2, u64::MAX],
            by_id: BTreeMap::from([(0, i64::MAX), (u64::MAX, i64::MIN)]),
            maybe: Some(u128::MAX),
        },
        WideInts {
            long: i64::MAX,
            ulong: 0,
            huge: i128::MAX,
            uhuge: 0,
            size: 0,
            signed_size: isize::MAX,
            ids: vec![],
            by_id: BTreeMap::new(),
            maybe: Some(0),
        },
    ]
}

fn formats() -> Vec<Formats> {
    let day = |text: &str| text.parse::<chrono::NaiveDate>().unwrap();
    let local = |text: &str| text.parse::<chrono::NaiveDateTime>().unwrap();
    let url = |text: &str| url::Url::parse(text).unwrap();
    vec![
        Formats {
            day: day("2024-02-29"),
            local: local("1970-01-01T00:00:00"),
            link: url("https://example.com/"),
            links: vec![],
        },
        Formats {
            day: day("-0044-03-15"),
            local: local("2024-12-31T23:59:59.123456789"),
            link: url("https://user:pw@[::1]:8080/a%20b/c?q=1&r=%C3%BC#frag"),
            links: vec![url("mailto:ada@example.com"), url("data:text/plain,hi"), url("file:///tmp/x")],
        },
    ]
}

fn containers() -> Vec<Containers> {
    let empty = Containers {
        list: vec![],
        boxed: Box::new(externals().remove(0)),
        hash: HashMap::new(),
        btree: BTreeMap::new(),
        nested_option: None,
        option_list: None,
        list_of_lists: vec![],
        map_of_maps: BTreeMap::new(),
        ids: vec![],
        boxed_list: Box::new(vec![]),
    };
    let mut hash = HashMap::new();
    hash.insert("one".to_string(), 1);
    hash.insert("".to_string(), 0);
    hash.insert("1".to_string(), 100);
    let mut btree = BTreeMap::new();
    btree.insert("a".to_string(), vec![Some("x".to_string()), None]);
    btree.insert("b".to_string(), vec![]);
    let mut inner = HashMap::new();
    inner.insert("yes".to_string(), true);
    let mut map_of_maps = BTreeMap::new();
    map_of_maps.insert("outer".to_string(), inner);
    map_of_maps.insert("blank".to_string(), HashMap::new());
    let full = Containers {
        list: vec![-1, 0, i32::MAX],
        boxed: Box::new(externals().remove(1)),
        hash,
        btree,
        nested_option: Some(Some(5)),
        option_list: Some(vec![Some(1), None, Some(-3)]),
        list_of_lists: vec![vec![], vec!["x".into(), "y".into()]],
        map_of_maps,
        ids: vec![UserId(uuid(5)), UserId(Uuid::nil())],
        boxed_list: Box::new(vec![Box::new(Email { address: "b@x".into() })]),
    };
    // Some(None) is written as null, the same JSON as None.
    let inner_none = Containers { nested_option: Some(None), option_list: Some(vec![]), ..empty.clone() };
    vec![empty, full, inner_none]
}

fn optionals() -> Vec<Optionals> {
    let bare = Optionals {
        required: "r".into(),
        nullable: None,
        defaulted: 0,
        custom_default: 7,
        defaulted_list: vec![],
        defaulted_option: None,
        skipped: None,
        skipped_without_default: None,
        skipped_full_path: None,
    };
    let full = Optionals {
        required: String::new(),
        nullable: Some("n".into()),
        defaulted: 3,
        custom_default: 0,
        defaulted_list: vec!["d".into()],
        defaulted_option: Some("o".into()),
        skipped: Some("s".into()),
        skipped_without_default: Some(-1),
        skipped_full_path: Some(Tags(vec!["t".into()])),
    };
    vec![bare, full]
}

fn renamed() -> Renamed {
    Renamed {
        odd: 1,
        content_type: "application/json".into(),
        two_factor: true,
        spaced: -2,
        unicode: "ü".into(),
        dollar: 3,
        current_name: "now".into(),
        was_named: "then".into(),
        backslash: 4,
        quote: 5,
        line_break: 6,
    }
}

fn shapes() -> Vec<Shape> {
    vec![
        Shape::Circle { radius: 1.5 },
        Shape::RoundedRect { width: 2.0, height: 3.25, corner_radius: None },
        Shape::RoundedRect { width: 0.0, height: 0.0, corner_radius: Some(0.5) },
        Shape::Point,
        Shape::Labeled { label_text: "hi".into(), font_size: 0, color: None, note: None },
        Shape::Labeled { label_text: "".into(), font_size: 12, color: Some("red".into()), note: Some("n".into()) },
    ]
}

fn extent() -> Extent {
    Extent { full_width: 640, full_height: 0 }
}

fn commands() -> Vec<Command> {
    vec![
        Command::Stop,
        Command::Text(String::new()),
        Command::Resize(extent()),
        Command::Grant(Role::SuperUser),
        Command::Pair(-1, "p".into()),
        Command::Move { x: 1, y: -2 },
        Command::Empty {},
    ]
}

fn activities() -> Vec<Activity> {
    vec![
        Activity::Started,
        Activity::Progress { percent: 0, note: None },
        Activity::Progress { percent: 100, note: Some("done".into()) },
        Activity::Resized(extent()),
    ]
}

fn notices() -> Vec<Notice> {
    vec![Notice::ReadReceipt, Notice::PlainText { body_text: "b".into() }, Notice::Sized(extent())]
}

fn frames() -> Vec<Frame> {
    vec![
        Frame::Heartbeat,
        Frame::Data(String::new()),
        Frame::Sized(extent()),
        Frame::Span(0, u32::MAX),
        Frame::Cursor { x: -1, y: 1 },
    ]
}

fn loose() -> Vec<Loose> {
    vec![
        Loose::Named { name: "n".into(), size: 0 },
        Loose::Count(i32::MIN),
        // A string that reads as a number stays a string.
        Loose::Label("5".into()),
        Loose::Range(-1, 1),
        Loose::Nothing,
    ]
}

fn comment_tree() -> Comment {
    let leaf = |text: &str| Comment { text: text.into(), role: Role::ReadOnly, replies: vec![] };
    Comment {
        text: "root".into(),
        role: Role::Admin,
        replies: vec![leaf("a"), Comment { text: "b".into(), role: Role::SuperUser, replies: vec![leaf("c")] }],
    }
}

fn expr() -> Expr {
    let num = |value| Box::new(Expr::Num { value });
    Expr::Add { left: num(1), right: Box::new(Expr::Neg { inner: Box::new(Expr::Add { left: num(2), right: num(-3) }) }) }
}

fn folder() -> Folder {
    Folder {
        name: "/".into(),
        files: vec![
            FileEntry { name: "a.txt".into(), inside: None },
            FileEntry { name: "sub".into(), inside: Some(Box::new(Folder { name: "sub".into(), files: vec![] })) },
        ],
    }
}

fn sequences() -> Vec<Sequences> {
    vec![
        Sequences { set: HashSet::new(), ordered: BTreeSet::new(), queue: VecDeque::new(), linked: LinkedList::new() },
        Sequences {
            set: ["a".to_string(), "b".to_string()].into_iter().collect(),
            ordered: [3, 1, 2].into_iter().collect(),
            queue: [-1, 0, 1].into_iter().collect(),
            linked: [true, false].into_iter().collect(),
        },
    ]
}

fn tuple_fields() -> Vec<TupleFields> {
    vec![
        TupleFields { pair: (0, String::new()), unit: (), pairs: vec![], point: Point(0, 0), nothing: Nothing(), marker: Marker },
        TupleFields {
            pair: (-7, "p".into()),
            unit: (),
            pairs: vec![("a".into(), Some(1)), ("b".into(), None)],
            point: Point(3, -4),
            nothing: Nothing(),
            marker: Marker,
        },
    ]
}

fn documents() -> Vec<Document> {
    let mut by_name = BTreeMap::new();
    by_name.insert("first".to_string(), optionals().remove(1));
    by_name.insert("second".to_string(), optionals().remove(0));
    vec![
        Document {
            owner: UserId(uuid(6)),
            contact: None,
            tags: Tags(vec![]),
            status: Status::Active,
            shapes: vec![],
            by_name: BTreeMap::new(),
            strict: None,
        },
        Document {
            owner: UserId(uuid(7)),
            contact: Some(emails().remove(0)),
            tags: Tags(vec!["x".into()]),
            status: Status::Deleted,
            shapes: shapes(),
            by_name,
            strict: Some(Strict { a: 1, b: None }),
        },
    ]
}

fn wire_errors() -> Vec<WireError> {
    vec![
        WireError::NotFound { id: uuid(8), kind: "book".into() },
        WireError::Conflict,
        WireError::InvalidInput { field_name: "title".into(), reason: None, hints: vec![] },
        WireError::InvalidInput { field_name: "".into(), reason: Some("empty".into()), hints: vec!["h".into()] },
        WireError::Removed { at: time("2020-01-01T00:00:00Z") },
    ]
}

fn ruled_errors() -> Vec<RuledError> {
    vec![
        RuledError::BadInput { detail_text: "d".into() },
        RuledError::Unavailable { retry_after: None },
        RuledError::Unavailable { retry_after: Some(30) },
    ]
}
