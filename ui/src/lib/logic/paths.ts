// Display parts of a repository-relative path ("/"-separated).
export const lastSegment = (path: string) => path.split('/').filter(Boolean).pop() ?? path;
export const folderOf = (path: string) => path.split('/').slice(0, -1).join('/');
