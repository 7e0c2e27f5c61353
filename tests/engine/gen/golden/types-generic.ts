
export interface Page<T, Cursor> {
  readonly items: ReadonlyArray<T>
  readonly next?: Cursor
}
export const Page = <T, Cursor>(T: Schema.Codec<T, unknown>, Cursor: Schema.Codec<Cursor, unknown>): Schema.Codec<Page<T, Cursor>, unknown> =>
  Schema.Struct({
    items: Schema.Array(T),
    next: Schema.optionalKey(Cursor),
  })

export interface Tree<T> {
  readonly value: T
  readonly children: ReadonlyArray<Tree<T>>
}
export const Tree = <T>(T: Schema.Codec<T, unknown>): Schema.Codec<Tree<T>, unknown> =>
  Schema.Struct({
    value: T,
    children: Schema.Array(Schema.suspend((): Schema.Codec<Tree<T>, unknown> => Tree(T))),
  })

export interface EitherRight<L, R> {
  readonly value: R
}
export type Either<L, R> = { readonly Left: L } | { readonly Right: EitherRight<L, R> }
export const Either = <L, R>(L: Schema.Codec<L, unknown>, R: Schema.Codec<R, unknown>): Schema.Codec<Either<L, R>, unknown> =>
  Schema.Union([
    Schema.Struct({
      Left: L,
    }).annotate({
      parseOptions: {
        onExcessProperty: "error",
      },
    }),
    Schema.Struct({
      Right: Schema.Struct({
        value: R,
      }),
    }).annotate({
      parseOptions: {
        onExcessProperty: "error",
      },
    }),
  ])

export interface User {
  readonly id: number
}
export const User = Schema.Struct({
  id: Schema.Int.check(Schema.isBetween({ minimum: 0, maximum: 255 })),
})

export interface Uses {
  readonly users: Page<User, string>
  readonly trees: Tree<Either<boolean, User>>
}
export const Uses = Schema.Struct({
  users: Page(User, Schema.String),
  trees: Tree(Either(Schema.Boolean, User)),
})
---- marks
schemas.ts 1:17 18-22 Type type:b52a17514f1e29fc `Page`
schemas.ts 2:11 47-52 Field field:44fb1cef6442596c `items`
schemas.ts 3:11 82-86 Field field:8e1b87208d690539 `next`
schemas.ts 5:13 111-115 Type type:b52a17514f1e29fc `Page`
schemas.ts 7:4 263-268 FieldKey field:44fb1cef6442596c `items`
schemas.ts 8:4 291-295 FieldKey field:8e1b87208d690539 `next`
schemas.ts 11:17 348-352 Type type:9a537a2e7c8bfa3b `Tree`
schemas.ts 12:11 369-374 Field field:0a8565297171e54e `value`
schemas.ts 13:11 389-397 Field field:99f515141790c9ae `children`
schemas.ts 15:13 437-441 Type type:9a537a2e7c8bfa3b `Tree`
schemas.ts 17:4 534-539 FieldKey field:0a8565297171e54e `value`
schemas.ts 18:4 548-556 FieldKey field:99f515141790c9ae `children`
schemas.ts 22:11 689-694 Field field:b7db8f3b9c72b62d `value`
schemas.ts 24:12 712-718 Type type:ebcf1612298ad302 `Either`
schemas.ts 25:13 801-807 Type type:ebcf1612298ad302 `Either`
schemas.ts 28:6 958-962 EnumVariant enum_variant:c7f95c0c42ae397e `Left`
schemas.ts 35:6 1085-1090 EnumVariant enum_variant:914a4bce4787c873 `Right`
schemas.ts 36:8 1116-1121 FieldKey field:b7db8f3b9c72b62d `value`
schemas.ts 45:17 1251-1255 Type type:20a8fe27ef3fc604 `User`
schemas.ts 46:11 1269-1271 Field field:2d70f2bdf3f1f339 `id`
schemas.ts 48:13 1295-1299 Type type:20a8fe27ef3fc604 `User`
schemas.ts 49:2 1320-1322 FieldKey field:2d70f2bdf3f1f339 `id`
schemas.ts 52:17 1411-1415 Type type:20a8ff27ef3fc7b7 `Uses`
schemas.ts 53:11 1429-1434 Field field:b970f94221ec6ef7 `users`
schemas.ts 54:11 1466-1471 Field field:a30bc978d1e56e6e `trees`
schemas.ts 56:13 1516-1520 Type type:20a8ff27ef3fc7b7 `Uses`
schemas.ts 57:2 1541-1546 FieldKey field:b970f94221ec6ef7 `users`
schemas.ts 58:2 1577-1582 FieldKey field:a30bc978d1e56e6e `trees`
